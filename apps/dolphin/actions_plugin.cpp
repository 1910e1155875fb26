// The context menu's items in Dolphin: a plugin in kf5/kfileitemaction,
// asked for its actions each time a menu opens on files.
#include <KAbstractFileItemActionPlugin>
#include <KPluginFactory>

#include "dolphin/dolphin_host.h"

class OrvaluneActionsPlugin final : public KAbstractFileItemActionPlugin {
  Q_OBJECT

 public:
  OrvaluneActionsPlugin(QObject* parent, const QVariantList&) : KAbstractFileItemActionPlugin(parent) {}

  QList<QAction*> actions(const KFileItemListProperties& items, QWidget* parent) override {
    return ov::dolphin::actions(items, parent);
  }
};

K_PLUGIN_CLASS_WITH_JSON(OrvaluneActionsPlugin, "orvalune-actions.json")

#include "actions_plugin.moc"
