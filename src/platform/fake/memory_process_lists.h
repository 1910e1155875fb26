// Process lists in memory: each joined list is one keeper's, a test adds
// lists of other processes, lets a keeper die without withdrawing its list,
// or fails a call.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/process_lists.h"

namespace ov::platform::fake {

class MemoryProcessLists final : public ProcessLists {
 public:
  struct List {
    std::vector<std::string> entries;
    bool alive = true;  // cleared, its keeper is gone and the list left behind
  };

  /// The lists by folder, in the order they were made.  The fake outlives
  /// the lists it hands out.
  std::map<std::string, std::vector<std::shared_ptr<List>>> folders;
  bool failJoin = false;
  bool failPublish = false;
  int busyTurns = 0;  // turns to come that find another process in its turn
  int publishes = 0;  // turns that saw the lists

  /// A list of another process in `folder`.
  std::shared_ptr<List> add(const std::string& folder, std::vector<std::string> entries,
                            bool alive = true) {
    auto list = std::make_shared<List>(List{std::move(entries), alive});
    folders[folder].push_back(list);
    return list;
  }

  std::unique_ptr<ProcessList> join(const std::string& folder) override {
    if (failJoin) return nullptr;
    return std::make_unique<Member>(*this, folder, add(folder, {}));
  }

 private:
  class Member final : public ProcessList {
   public:
    Member(MemoryProcessLists& lists, std::string folder, std::shared_ptr<List> own)
        : lists_(lists), folder_(std::move(folder)), own_(std::move(own)) {}
    ~Member() override { std::erase(lists_.folders[folder_], own_); }

    const std::string& folder() const override { return folder_; }

    Turn publish(const std::vector<std::string>& entries,
                 FunctionRef<void(const std::vector<std::string_view>&)> use) override {
      if (lists_.failPublish) return Turn::failed;
      if (lists_.busyTurns > 0) {
        --lists_.busyTurns;
        return Turn::busy;
      }
      ++lists_.publishes;
      own_->entries = entries;
      auto& here = lists_.folders[folder_];
      std::erase_if(here, [](const auto& list) { return !list->alive; });
      std::vector<std::string_view> all;
      for (const auto& list : here) all.insert(all.end(), list->entries.begin(), list->entries.end());
      use(all);
      return Turn::done;
    }

   private:
    MemoryProcessLists& lists_;
    std::string folder_;
    std::shared_ptr<List> own_;
  };
};

}  // namespace ov::platform::fake
