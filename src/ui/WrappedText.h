#pragma once

#include <QPlainTextEdit>

namespace zarnu {

// A read-only text that looks like a label, can be selected and copied as it
// is, and wraps at any character where a word does not fit (an address or a
// path has no blanks to wrap at). Its height follows its lines.
class WrappedText : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit WrappedText(QWidget* parent);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int HeightFor(int width) const;
    void FitHeight();
};

} // namespace zarnu
