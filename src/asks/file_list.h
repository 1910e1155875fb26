// The local files of an ask, shared between the asks that name them.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/no_destructor.h"

namespace ov {

/// An immutable list of local paths that copies share.  A menu makes one
/// ask per folder, each for the whole selection: they hold one list rather
/// than a copy each.
class FileList {
 public:
  using value_type = std::string;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  FileList() : files_(none()) {}
  FileList(std::vector<std::string> files)  // NOLINT: a list of paths is a file list
      : files_(std::make_shared<const std::vector<std::string>>(std::move(files))) {}
  FileList(std::initializer_list<std::string> files) : FileList(std::vector<std::string>(files)) {}

  operator const std::vector<std::string>&() const { return *files_; }  // NOLINT
  const std::vector<std::string>& items() const { return *files_; }

  const_iterator begin() const { return files_->begin(); }
  const_iterator end() const { return files_->end(); }
  std::size_t size() const { return files_->size(); }
  bool empty() const { return files_->empty(); }
  const std::string& operator[](std::size_t i) const { return (*files_)[i]; }
  const std::string& front() const { return files_->front(); }

  friend bool operator==(const FileList& a, const FileList& b) {
    return a.files_ == b.files_ || *a.files_ == *b.files_;
  }
  friend bool operator==(const FileList& a, const std::vector<std::string>& b) {
    return *a.files_ == b;
  }

 private:
  // Never destroyed: the worker may still build menus while the process
  // exits.
  static const std::shared_ptr<const std::vector<std::string>>& none() {
    static const platform::NoDestructor<std::shared_ptr<const std::vector<std::string>>> nothing(
        std::make_shared<const std::vector<std::string>>());
    return *nothing;
  }

  std::shared_ptr<const std::vector<std::string>> files_;
};

}  // namespace ov
