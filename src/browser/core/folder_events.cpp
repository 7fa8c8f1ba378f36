/*
 * Turns batches of inotify events into file changes, plus the watch updates the caller must make.
 * Map walks a batch once and keeps file changes in per-batch slots, so a later event in the same
 * batch can cancel one. It also pairs the two halves of a folder move within the batch. State that
 * spans batches stays in the mapper: created_ holds files created and not yet closed, and moves_
 * with moveOrder_ remember recent move cookies. Reset clears all of it when the watch ends.
 */
#include "browser/core/folder_events.h"

#include <optional>
#include <unordered_map>

namespace tessellink {

namespace {

using namespace inotify_bits;

// Enough to pair the two halves of any rename the kernel splits across reads.
constexpr std::size_t kRememberedMoves = 256;

// True only when name lies strictly inside folder: "a/b" is under "a", but "ab" and "a" itself are
// not.
bool Under(const std::string& name, const std::string& folder) {
  return name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 && name[folder.size()] == '/';
}

}  // namespace

void TFolderEventMapper::Reset() {
  created_.clear();
  moves_.clear();
  moveOrder_.clear();
}

// A reused cookie updates its entry without taking a second queue slot; past 256 cookies the
// oldest are dropped first.
void TFolderEventMapper::RememberMove(uint32_t cookie, const std::string& name, bool fresh) {
  if (moves_.insert_or_assign(cookie, TMoveSource{name, fresh}).second) moveOrder_.push_back(cookie);
  while (moveOrder_.size() > kRememberedMoves) {
    moves_.erase(moveOrder_.front());
    moveOrder_.pop_front();
  }
}

TFolderEventResult TFolderEventMapper::Map(const std::vector<TInotifyEvent>& events) {
  TFolderEventResult result;
  // Changes of this batch not reported yet: an added file that is moved away
  // at once (a writer's temporary name) is reported under its final name.
  std::vector<std::optional<TDirChange>> changes;
  std::unordered_map<std::string, std::size_t> addedAt;
  // Files moved while still open: their close comes under the new name.
  std::unordered_map<uint32_t, bool> openMoves;
  std::unordered_map<uint32_t, std::string> folderSources;

  for (const TInotifyEvent& e : events) {
    // After lost events, files not yet closed can no longer be tracked, so created_ is cleared;
    // changes gathered earlier in this batch are still reported.
    if (e.mask & kOverflow) {
      result.overflow = true;
      created_.clear();
      continue;
    }
    if (e.mask & (kIgnored | kDeleteSelf)) continue;

    if (e.mask & kIsDir) {
      if (e.mask & kCreate) {
        result.createdFolders.push_back(e.name);
      } else if (e.mask & kMovedFrom) {
        folderSources[e.cookie] = e.name;
      } else if (e.mask & kMovedTo) {
        // Folder move halves pair only within this batch. A MovedTo without its source here counts
        // as moved in, and a MovedFrom still unpaired at the end of the batch becomes a gone
        // folder.
        const auto from = folderSources.find(e.cookie);
        if (from == folderSources.end()) {
          result.movedInFolders.push_back(e.name);
          continue;
        }
        // Files still being written keep counting under the new folder name.
        std::set<std::string> moved;
        // Renamed entries are collected apart and merged afterwards, so the loop never meets its
        // own inserts: for a move from "old" to "new", "old/x.txt" becomes "new/x.txt".
        for (auto it = created_.begin(); it != created_.end();) {
          if (Under(*it, from->second)) {
            moved.insert(e.name + it->substr(from->second.size()));
            it = created_.erase(it);
          } else {
            ++it;
          }
        }
        created_.merge(moved);
        result.renamedFolders.emplace_back(from->second, e.name);
        folderSources.erase(from);
      }
      continue;
    }

    if (e.mask & kCreate) {
      created_.insert(e.name);
    } else if (e.mask & kCloseWrite) {
      if (created_.erase(e.name) > 0) {
        addedAt[e.name] = changes.size();
        changes.push_back(TDirChange{TDirAction::Added, e.name});
      } else {
        changes.push_back(TDirChange{TDirAction::Modified, e.name});
      }
    } else if (e.mask & kMovedFrom) {
      // Create, CloseWrite "a.tmp", then a move to "a.txt" yields only Added "a.txt": the first
      // Added slot is emptied and the move is remembered as fresh.
      if (const auto added = addedAt.find(e.name); added != addedAt.end()) {
        changes[added->second].reset();
        addedAt.erase(added);
        RememberMove(e.cookie, e.name, true);
      } else if (created_.erase(e.name) > 0) {
        openMoves[e.cookie] = true;
      } else {
        changes.push_back(TDirChange{TDirAction::RenamedOldName, e.name});
        RememberMove(e.cookie, e.name, false);
      }
    } else if (e.mask & kMovedTo) {
      if (openMoves.erase(e.cookie) > 0) {
        created_.insert(e.name);
        continue;
      }
      const auto from = moves_.find(e.cookie);
      // An unknown cookie means the file came from outside the watched tree, so it counts as new;
      // recording it in addedAt lets a further move in this batch cancel it too.
      if (from == moves_.end() || from->second.fresh) {
        addedAt[e.name] = changes.size();
        changes.push_back(TDirChange{TDirAction::Added, e.name});
      } else {
        changes.push_back(TDirChange{TDirAction::RenamedNewName, e.name});
      }
      if (from != moves_.end()) moves_.erase(from);
    } else if (e.mask & kDelete) {
      created_.erase(e.name);
      addedAt.erase(e.name);
      changes.push_back(TDirChange{TDirAction::Removed, e.name});
    }
  }

  for (auto& [cookie, name] : folderSources) result.goneFolders.push_back(name);
  // Emptied slots are skipped; the remaining changes keep event order.
  for (auto& change : changes)
    if (change) result.changes.push_back(std::move(*change));
  return result;
}

}  // namespace tessellink
