// An ask: one request that the extension hands to the companion app.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "asks/file_list.h"
#include "state/text.h"

namespace ov {

/// Exactly one of six requests with its payload.  Payload texts are local
/// paths and account paths; any text is allowed, the empty one included.
struct Ask {
  /// Upload every file into the account folder; "" is the top level.
  struct Upload {
    FileList files;
    Text folder;  // shared by the asks of one folder, never a view
    friend bool operator==(const Upload&, const Upload&) = default;
  };
  /// Upload the file as a new version of the song at the account path.
  struct Version {
    std::string file;
    std::string song;
    friend bool operator==(const Version&, const Version&) = default;
  };
  /// Let the user choose the song of which the file becomes a new version.
  struct Pick {
    std::string file;
    friend bool operator==(const Pick&, const Pick&) = default;
  };
  /// Copy the service link of the file.
  struct Copy {
    std::string file;
    friend bool operator==(const Copy&, const Copy&) = default;
  };
  /// Make a new folder (a final one when set) and upload the files into it.
  struct NewFolder {
    FileList files;
    bool final = false;
    friend bool operator==(const NewFolder&, const NewFolder&) = default;
  };
  /// Sign in to the account.
  struct SignIn {
    friend bool operator==(const SignIn&, const SignIn&) = default;
  };

  std::variant<Upload, Version, Pick, Copy, NewFolder, SignIn> value;

  friend bool operator==(const Ask&, const Ask&) = default;

  static Ask upload(FileList files, Text folder) {
    return Ask{Upload{std::move(files), std::move(folder)}};
  }
  static Ask version(std::string file, std::string song) {
    return Ask{Version{std::move(file), std::move(song)}};
  }
  static Ask pick(std::string file) { return Ask{Pick{std::move(file)}}; }
  static Ask copy(std::string file) { return Ask{Copy{std::move(file)}}; }
  static Ask newFolder(FileList files, bool final) {
    return Ask{NewFolder{std::move(files), final}};
  }
  static Ask signIn() { return Ask{SignIn{}}; }

  /// The ask's URL: "orvalune://" + the case's host word + its query items.
  std::string url() const;

  /// The ask a URL stands for; nothing when it is not an ask URL.
  static std::optional<Ask> read(std::string_view url);

  /// The box: the folder "asks" in the group container.
  static std::string box();

  /// Hands the ask to the companion app: its URL goes into a new file in the
  /// box, named by a new UUID, and "orvalune://run?id=<UUID>" is opened.
  /// Nothing is written when the box is not a real folder (a symbolic link
  /// to one does not count), and nothing is opened when the file cannot be
  /// written.
  void send() const;

  /// The receiving side: the fresh ask that a run URL names, taken out of
  /// the box; nothing when there is none.  Only a regular file counts, never
  /// a link; anything else under its name is removed, a folder excepted.
  static std::optional<Ask> take(std::string_view runUrl);
};

}  // namespace ov
