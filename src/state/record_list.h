// A list of a state's records or index entries: its own vector, or a view
// of records that live in memory it does not own (a snapshot that another
// process wrote and this one maps).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory_resource>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ov {

/// Reads as a const vector either way; only a list of its own changes.
template <class T>
class RecordList {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using const_iterator = const T*;
  using iterator = const T*;

  RecordList() = default;
  explicit RecordList(std::pmr::memory_resource* memory) : own_(memory) {}
  template <std::input_iterator It>
  RecordList(It first, It last) : own_(first, last) {}
  RecordList(std::initializer_list<T> records) : own_(records) {}
  RecordList& operator=(std::initializer_list<T> records) {
    view_ = {};
    own_.assign(records);
    return *this;
  }
  RecordList(const RecordList&) = default;
  RecordList& operator=(const RecordList&) = default;
  RecordList(RecordList&& other) noexcept
      : own_(std::move(other.own_)), view_(std::exchange(other.view_, {})) {}
  RecordList& operator=(RecordList&& other) noexcept {
    own_ = std::move(other.own_);
    view_ = std::exchange(other.view_, {});
    return *this;
  }

  /// A list that views `records`, which must outlive it and its copies.
  static RecordList viewing(std::span<const T> records) {
    RecordList list;
    list.view_ = records;
    return list;
  }
  bool viewing() const { return view_.data() != nullptr; }

  std::size_t size() const { return viewing() ? view_.size() : own_.size(); }
  bool empty() const { return size() == 0; }
  const T* data() const { return viewing() ? view_.data() : own_.data(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& at(std::size_t i) const {
    if (i >= size()) throw std::out_of_range("RecordList::at");
    return data()[i];
  }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size() - 1]; }
  std::span<const T> span() const { return {data(), size()}; }

  // Changes: a list that views records first makes them its own.
  std::pmr::vector<T>& own() {
    detach();
    return own_;
  }
  T& operator[](std::size_t i) { return own()[i]; }
  T& at(std::size_t i) { return own().at(i); }
  T& back() { return own().back(); }
  T* begin() { return own().data(); }
  T* end() { return own().data() + own_.size(); }
  void push_back(const T& value) { own().push_back(value); }
  void push_back(T&& value) { own().push_back(std::move(value)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return own().emplace_back(std::forward<Args>(args)...);
  }
  void reserve(std::size_t n) { own().reserve(n); }
  template <class It>
  void assign(It first, It last) {
    own().assign(first, last);
  }
  void assign(std::size_t n, const T& value) { own().assign(n, value); }
  void clear() { own().clear(); }
  auto get_allocator() const { return own_.get_allocator(); }
  /// Drops the records without destroying them one by one: they own
  /// nothing (see SharedState::hold).
  void abandon() {
    new (&own_) std::pmr::vector<T>(own_.get_allocator());
    view_ = {};
  }

  friend bool operator==(const RecordList& a, const RecordList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const RecordList& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void detach() {
    if (!viewing()) return;
    own_.assign(view_.begin(), view_.end());
    view_ = {};
  }

  std::pmr::vector<T> own_;
  std::span<const T> view_;
};

}  // namespace ov
