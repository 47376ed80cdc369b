// Window-wide keys with key preview: once per press, whatever has the focus.
#include "ui/WindowKeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <array>

using namespace zarnu;

namespace {

// Counts the key presses that reach a control, the modifier keys' own aside.
class PressCounter : public QObject {
  public:
    // Runs on over the counter's whole life; nothing sets it back.
    int presses = 0;

  protected:
    // As an event filter this sees the press before the control does, and returning false lets it
    // go on to the control.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The condition adds 1 or 0. QTest sends Ctrl+F as a press of Control and a press of
            // F, of which only the F counts.
            presses += key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt;
        }
        return false;
    }
};

class WindowKeysTest : public testing::Test {
  protected:
    // The spies are set up from keys_, so keys_ has to stay declared before them: members are
    // initialized in the order of declaration.
    WindowKeysTest()
        : edit_(new QLineEdit(&window_)), list_(new QListView(&window_)),
          keys_(new WindowKeys(&window_)), find_(keys_, &WindowKeys::findTitle),
          next_(keys_, &WindowKeys::findNext), settings_(keys_, &WindowKeys::showSettings) {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(edit_);
        layout->addWidget(list_);
        model_.setStringList({QStringLiteral("a"), QStringLiteral("b")});
        list_->setModel(&model_);
        window_.show();
        window_.activateWindow();
        // Qt reports a focus widget only for an active window, so the tests that check the focus
        // depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    // The three signal counts: findTitle, findNext, showSettings.
    std::array<qsizetype, 3> Counts() const {
        return {find_.count(), next_.count(), settings_.count()};
    }
    // The spies add up over a test, so each case clears them before its key is sent.
    void Reset() {
        find_.clear();
        next_.clear();
        settings_.clear();
    }

    // Declared before the window, so that it outlives the list view showing it.
    QStringListModel model_;
    QWidget window_;
    QLineEdit* edit_;
    QListView* list_;
    WindowKeys* keys_;
    QSignalSpy find_;
    QSignalSpy next_;
    QSignalSpy settings_;
};

struct KeyCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // In the order of Counts(): {0, 1, 0} is one findNext and nothing else.
    std::array<qsizetype, 3> counts;
};

// Ctrl+F finds with or without Shift but not with Alt, F3 goes on whatever the modifiers listed,
// and the bare letters and neighbouring keys do nothing.
const KeyCase Keys[] = {
    {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, {1, 0, 0}},
    {"Ctrl+Shift+F", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, {1, 0, 0}},
    {"F3", Qt::Key_F3, Qt::NoModifier, {0, 1, 0}},
    {"Shift+F3", Qt::Key_F3, Qt::ShiftModifier, {0, 1, 0}},
    {"Ctrl+Alt+F3", Qt::Key_F3, Qt::ControlModifier | Qt::AltModifier, {0, 1, 0}},
    {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, {0, 0, 1}},
    {"F", Qt::Key_F, Qt::NoModifier, {0, 0, 0}},
    {"P", Qt::Key_P, Qt::NoModifier, {0, 0, 0}},
    {"Ctrl+Alt+F", Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, {0, 0, 0}},
    {"Ctrl+G", Qt::Key_G, Qt::ControlModifier, {0, 0, 0}},
    {"F4", Qt::Key_F4, Qt::NoModifier, {0, 0, 0}},
};

} // namespace

TEST_F(WindowKeysTest, FiresOncePerPressWhateverControlHasTheFocus) {
    // The casts give both elements one type, without which the braced list cannot be deduced.
    for (QWidget* focused : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(list_)}) {
        focused->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), focused);
        for (const KeyCase& c : Keys) {
            SCOPED_TRACE(std::string(c.name) + " in " + focused->metaObject()->className());
            Reset();
            QTest::keyClick(focused, c.key, c.modifiers);
            EXPECT_EQ(Counts(), c.counts);
        }
    }
}

TEST_F(WindowKeysTest, KeysArrivingThroughTheWindowSystem) {
    for (QWidget* focused : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(list_)}) {
        focused->setFocus();
        for (const KeyCase& c : Keys) {
            SCOPED_TRACE(std::string(c.name) + " in " + focused->metaObject()->className());
            Reset();
            // Sent to the window's handle rather than to a control, so Qt itself chooses the
            // receiver by the focus.
            QTest::keyClick(window_.windowHandle(), c.key, c.modifiers);
            EXPECT_EQ(Counts(), c.counts);
        }
    }
}

// A dialog opened by the key takes the focus and gives it back elsewhere when
// it closes, before the press travels on from the control it was sent to.
TEST_F(WindowKeysTest, APressThatMovesTheFocusToAParentIsReportedOnce) {
    const auto moveFocusUp = [this] { window_.setFocus(); };
    // Connected directly within one thread, so the focus moves while the press is still being
    // handled.
    QObject::connect(keys_, &WindowKeys::findTitle, &window_, moveFocusUp);
    QObject::connect(keys_, &WindowKeys::findNext, &window_, moveFocusUp);
    QObject::connect(keys_, &WindowKeys::showSettings, &window_, moveFocusUp);
    const KeyCase cases[] = {
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, {1, 0, 0}},
        {"F3", Qt::Key_F3, Qt::NoModifier, {0, 1, 0}},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, {0, 0, 1}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The pass before left the focus on the window, so it is put back on the list.
        list_->setFocus();
        Reset();
        QTest::keyClick(window_.windowHandle(), c.key, c.modifiers);
        // A press the list does not accept is passed on to its parent, which has the focus by now.
        // Telling a new press merely by its receiver having the focus would count 2 here.
        EXPECT_EQ(Counts(), c.counts);
        EXPECT_EQ(QApplication::focusWidget(), &window_);
        // The next press is a press of its own.
        Reset();
        // The same key again, straight to the window: whatever keeps one press from being reported
        // twice must not swallow this one.
        QTest::keyClick(&window_, c.key, c.modifiers);
        EXPECT_EQ(Counts(), c.counts);
    }
}

TEST_F(WindowKeysTest, WindowWithoutFocusedControl) {
    window_.setFocus();
    Reset();
    QTest::keyClick(&window_, Qt::Key_F3);
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(Counts(), (std::array<qsizetype, 3>{0, 1, 0}));
}

TEST_F(WindowKeysTest, TheFocusedControlStillGetsTheKey) {
    edit_->setFocus();
    PressCounter counter;
    edit_->installEventFilter(&counter);
    QTest::keyClick(edit_, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(edit_, Qt::Key_F3);
    QTest::keyClicks(edit_, QStringLiteral("ab"));
    // Ctrl+F, F3, a and b make four; the press of Control itself is left out.
    EXPECT_EQ(counter.presses, 4);
    EXPECT_EQ(edit_->text(), QStringLiteral("ab"));
}

// The keys go to a control of a second top-level window, while keys_ belongs to window_, so none
// of the three signals may come.
TEST_F(WindowKeysTest, KeysOfAnotherWindowAreNotOurs) {
    QWidget dialog;
    auto* other = new QLineEdit(&dialog);
    dialog.show();
    other->setFocus();
    Reset();
    QTest::keyClick(other, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(other, Qt::Key_F3);
    QTest::keyClick(other, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Counts(), (std::array<qsizetype, 3>{0, 0, 0}));
}
