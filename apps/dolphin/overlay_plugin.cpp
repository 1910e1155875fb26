// The badges in Dolphin's views: the root object of a plugin in
// kf5/overlayicon.  Every view asks it for the overlays of each item it
// shows, and connects to its overlaysChanged as the view is made.
#include <KOverlayIconPlugin>
#include <QMetaMethod>

#include "dolphin/dolphin_host.h"

class OrvaluneOverlayPlugin final : public KOverlayIconPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.orvalune.finder.OverlayIconPlugin" FILE "orvalune-overlay.json")

 public:
  OrvaluneOverlayPlugin() { ov::dolphin::announceThrough(this); }

  QStringList getOverlays(const QUrl& item) override { return ov::dolphin::overlays(item); }

 protected:
  // Qt may call this with a lock of its own held, and from the thread that
  // connects: the views are looked for from the main loop instead.
  void connectNotify(const QMetaMethod& signal) override {
    if (signal == QMetaMethod::fromSignal(&KOverlayIconPlugin::overlaysChanged)) {
      QMetaObject::invokeMethod(this, [] { ov::dolphin::viewsChanged(); }, Qt::QueuedConnection);
    }
  }
};

#include "overlay_plugin.moc"
