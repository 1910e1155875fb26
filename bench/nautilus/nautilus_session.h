// One session of GNOME Files driven as a user drives it, each step timed
// by what the screen shows (DAMAGE), what the module logs and how long
// Nautilus's main loop takes to answer a D-Bus read.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "support/bench_folder.h"
#include "nautilus/bus_probe.h"
#include "nautilus/nautilus_process.h"
#include "nautilus/x_screen.h"

namespace ov::bench {

/// Whether the line is the module's answer to Nautilus for a file's badge
/// ("badge: URL emblem-orvalune" or "badge: URL none").
bool isBadgeAnswer(const NautilusLine& line);

/// A failure of the session; the run reports it and ends.
struct SessionFailure {
  std::string message;
};

/// When a step settled: the window was last drawn at `drawn` (the step's
/// start when it was not drawn at all), and everything was quiet from then
/// until `at`.
struct Settled {
  Clock::time_point drawn;
  Clock::time_point at;
  /// When its pixels last changed (the drawing after which they were what
  /// they are at `at`), for a step that watched them; else `drawn`.  A
  /// window drawn again the same is drawn, not changed.
  Clock::time_point pictured;
};

/// The file managers a session may run: GNOME Files, or the GTK 3 ones
/// of the older extension interface.
enum class FileManagerKind { nautilus, nemo, caja };

class NautilusSession {
 public:
  /// Starts the file manager (GNOME Files unless said) on `folder.parent`
  /// and waits for its window.  With `module`, the module's lines are part
  /// of what must settle.  Without `lines`, the module writes none, as for
  /// a user who did not ask for them: steps then settle on the screen and
  /// the CPU alone, and no menu is checked.  Caja reads its modules from
  /// the folder in $ORVALUNE_MODULE_FOLDER.
  NautilusSession(const BenchFolder& folder, bool module, const std::string& log,
                  FileManagerKind fm = FileManagerKind::nautilus, bool lines = true);
  FileManagerKind fm() const { return fm_; }
  ~NautilusSession();

  bool module() const { return module_; }
  int pid() const { return process_->pid(); }
  NautilusProcess& process() { return *process_; }
  BusProbe& probe() { return *probe_; }
  Clock::time_point started() const { return process_->started(); }
  double mainThreadMs() const;
  long residentKiB() const;

  /// The main window's content is drawn and Nautilus is idle: no drawing,
  /// no line of the module and under a tenth of a CPU on its main thread
  /// for `quiet`, counting the lines from `mark` on.  With `badge`, also
  /// a badge answer among them.  With `pixels`, the window's pixels are
  /// read after each drawing, for `Settled::pictured`.
  Settled settle(Clock::time_point from, Clock::duration quiet, std::size_t mark,
                 bool badge = false, bool pixels = false);
  /// The folders the windows show, as Nautilus tells the bus.
  std::string locations();

  /// Gives the view the keyboard: a click on its empty part, the pointer
  /// then moved off the window.
  void focusView();
  /// Selects the files of the shown folder that `pattern` matches through
  /// "Select Items Matching"; with the module, checks that its menu was
  /// built for `count` files (unless 0).
  void selectMatching(const std::string& pattern, std::size_t count);
  /// Selects every file of the shown folder; as above.
  void selectAll(std::size_t count);
  /// Opens the context menu of the selection from the keyboard (Shift+F10)
  /// and gives the milliseconds until the menu's window was last drawn
  /// before it stayed quiet for `quiet`; closes it again and, with
  /// `settle`, waits for Nautilus to settle after it.
  double openMenu(Clock::duration quiet, bool settle);
  /// Presses a key and gives when it left for the server.
  Clock::time_point press(const std::string& combo) { return screen_.press(combo); }

 private:
  Settled settleWindow(unsigned long window, Clock::time_point from, Clock::duration quiet,
                       std::size_t mark, bool badge, bool drawn, bool pixels = false);
  void checkMenuFor(std::size_t mark, std::size_t count);

  bool module_;
  bool lines_;
  FileManagerKind fm_;
  XScreen screen_;
  std::unique_ptr<NautilusProcess> process_;
  std::unique_ptr<BusProbe> probe_;
  std::string owner_;  // Nautilus's unique name on the bus
  unsigned long main_ = 0;
};

}  // namespace ov::bench
