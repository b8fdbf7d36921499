#pragma once

#include <QString>
#include <QStringList>
#include <QToolBar>

#include <map>

class QAction;
class QToolButton;

namespace trovix {

class ImageList;

/// A toolbar whose buttons are found by key, each with a caption, a picture
/// number from the toolbar's image list, an enabled state and a visibility.
class KeyedToolBar : public QToolBar {
  Q_OBJECT

 public:
  /// images must outlive the toolbar; it may be null (no pictures).
  explicit KeyedToolBar(const ImageList* images, QWidget* parent = nullptr);

  /// Adds a button at the right end; image 0 means no picture.
  void AddButton(const QString& key, const QString& caption, int image = 0, const QString& toolTip = {});
  /// Adds a separator at the right end and returns it (to hide it).
  QAction* AddSeparator();

  bool HasButton(const QString& key) const;
  bool Enabled(const QString& key) const;
  void SetEnabled(const QString& key, bool enabled);
  QString Caption(const QString& key) const;
  void SetCaption(const QString& key, const QString& caption);
  /// The button's picture number (0 for none).
  int Image(const QString& key) const;
  void SetImage(const QString& key, int image);
  /// Sets the picture found by its key in the image list.
  void SetImage(const QString& key, const QString& imageKey);
  bool Visible(const QString& key) const;
  void SetVisible(const QString& key, bool visible);
  QString ToolTip(const QString& key) const;
  /// Gives the button the width of the widest of the captions it shows in
  /// turn, so that switching between them moves none of the buttons after it.
  void KeepWidestCaption(const QString& key, const QStringList& captions);

  /// Clicks the button as the user would: nothing happens when it is disabled or hidden.
  void Click(const QString& key);
  /// The button's widget on the toolbar.
  QToolButton* ButtonWidget(const QString& key) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 Q_SIGNALS:
  /// A button was clicked; the handler compares the key.
  void ButtonClick(const QString& key);

 private:
  struct Button {
    QAction* Action = nullptr;
    int Image = 0;
    QString ToolTip;
    /// The captions whose widest one sets the button's width; empty for none.
    QStringList Captions;
  };
  const Button* Find(const QString& key) const;
  void ApplyWidestCaption(const Button& button) const;

  const ImageList* images_;
  std::map<QString, Button> buttons_;
};

}  // namespace trovix
