#include "ui/main/modDropDown.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

#include "platform/widgets/controls/FolderTree.h"

namespace trovix {

namespace {

const char* const HookName = "trovixDropDownHook";

bool IsDropDownKey(const QKeyEvent& key) {
  return key.key() == Qt::Key_F4 ||
         ((key.modifiers() & Qt::AltModifier) && (key.key() == Qt::Key_Down || key.key() == Qt::Key_Up));
}

// Stands in for the box's own handling of clicks and the drop-down keys. The
// edit field keeps its typing from the keyboard; the box's own list is never opened.
class DropDownHook final : public QObject {
 public:
  DropDownHook(QComboBox* box, FolderTree* tree) : QObject(box), box_(box), tree_(tree) {
    setObjectName(QLatin1String(HookName));
    box->installEventFilter(this);
    if (QLineEdit* edit = box->lineEdit()) edit->installEventFilter(this);
    tree->SetFocusOwner(box);
  }

  void Remove() {
    if (box_ != nullptr) {
      box_->removeEventFilter(this);
      if (QLineEdit* edit = box_->lineEdit()) edit->removeEventFilter(this);
    }
    if (tree_ != nullptr) tree_->SetFocusOwner(nullptr);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Filters see a disabled widget's input too; a disabled box takes none.
    if (box_ == nullptr || tree_ == nullptr || !box_->isEnabled()) return false;
    const bool onBox = watched == box_;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        // A left click anywhere on the box, its edit field included, drops the tree or hides it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
          ToggleDropDown(*box_, *tree_);
          return true;
        }
        return onBox;
      case QEvent::MouseButtonRelease:
        return onBox || static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
      case QEvent::KeyPress:
        if (IsDropDownKey(*static_cast<QKeyEvent*>(event))) {
          ToggleDropDown(*box_, *tree_);
          return true;
        }
        // Keys that reach the box itself are swallowed; the edit field types them.
        return onBox;
      case QEvent::Wheel:
        return true;
      default:
        return false;
    }
  }

 private:
  QPointer<QComboBox> box_;
  QPointer<FolderTree> tree_;
};

DropDownHook* FindHook(const QComboBox* box) {
  if (box == nullptr) return nullptr;
  return static_cast<DropDownHook*>(box->findChild<QObject*>(QLatin1String(HookName), Qt::FindDirectChildrenOnly));
}

}  // namespace

TwipsRect DropDownGeometry(const TwipsRect& box) {
  return TwipsRect{.Left = box.Left, .Top = box.Top + box.Height + 1, .Width = box.Width, .Height = DropDownHeight};
}

void HookDropDown(QComboBox* box, FolderTree* tree) {
  if (box == nullptr || tree == nullptr || FindHook(box) != nullptr) return;
  new DropDownHook(box, tree);  // owned by the box
}

void UnhookDropDown(QComboBox* box) {
  DropDownHook* hook = FindHook(box);
  if (hook == nullptr) return;
  hook->Remove();
  const std::unique_ptr<DropDownHook> owned(hook);
  owned->setParent(nullptr);
}

bool IsDropDownHooked(const QComboBox* box) { return FindHook(box) != nullptr; }

void ToggleDropDown(QComboBox& box, FolderTree& tree) {
  if (tree.isVisible()) {
    tree.hide();
    return;
  }
  // Folders made or deleted since the tree was last shown appear or go.
  tree.RereadAll();
  PlaceInTwips(tree, DropDownGeometry(TwipsGeometry(box)));
  tree.show();
  tree.raise();
  tree.setFocus(Qt::PopupFocusReason);
}

}  // namespace trovix
