// The search's input dialog and its no-match message, driven as a user would.
#include "ui/SearchDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace zarnu;

namespace {

// Runs `act` on the modal dialog once it is open; closes whatever is open if
// none comes, so that a fault fails the test instead of hanging it.
void WhenModalOpens(std::function<void(QWidget*)> act, int attempts = 200) {
    // The call that opens a modal dialog does not return until it closes, so `act` has to be
    // scheduled before that call and runs inside the dialog's own event loop. Looks start 5 ms
    // apart with `attempts` counting 200 down to 0: 201 looks, about a second, before the failure
    // branch.
    QTimer::singleShot(5, [act = std::move(act), attempts]() mutable {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            act(modal);
        } else if (attempts > 0) {
            WhenModalOpens(std::move(act), attempts - 1);
        } else {
            ADD_FAILURE() << "no modal dialog opened";
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(w)) {
                    dialog->reject();
                }
            }
        }
    });
}

// Sorted, so that a comparison does not depend on the order in which the platform lays out its
// buttons. Hidden buttons are left out.
QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible()) {
            texts << b->text();
        }
    }
    texts.sort();
    return texts;
}

// The text has to match exactly, a mnemonic's ampersand included; nullptr when no visible button
// bears it.
QAbstractButton* Button(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

TEST(SearchDialogs, InputDialogShowsItsTextsAndReturnsTheEntry) {
    QString title, label, preset;
    QStringList buttons;
    // Everything is read before the click, since the click ends the dialog; the comparisons run
    // after AskSearchText has returned.
    WhenModalOpens([&](QWidget* dialog) {
        title = dialog->windowTitle();
        label = dialog->findChild<QLabel*>()->text();
        auto* edit = dialog->findChild<QLineEdit*>();
        preset = edit->text();
        buttons = ButtonTexts(dialog);
        // Mixed case and letters outside ASCII show that the entry comes back as typed, neither
        // lowered nor recoded.
        edit->setText(QStringLiteral("Gr\u00FC\u00DFe AUS"));
        Button(dialog, QStringLiteral("OK"))->click();
    });
    const std::optional<QString> text = AskSearchText(nullptr, QStringLiteral("letzte suche"));
    EXPECT_EQ(title, QStringLiteral("zarnu::Titel suchen"));
    EXPECT_EQ(label, QStringLiteral("Teil des gesuchten Titelnamens eingeben:"));
    EXPECT_EQ(preset, QStringLiteral("letzte suche"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("OK")}));
    // Stops the test here, as the next line dereferences the optional.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QStringLiteral("Gr\u00FC\u00DFe AUS"));
}

TEST(SearchDialogs, CancelReturnsNothing) {
    WhenModalOpens([](QWidget* dialog) {
        // The edit differs from the preset, so neither the old nor the new text may come back
        // after Cancel.
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("changed"));
        Button(dialog, QStringLiteral("Cancel"))->click();
    });
    EXPECT_FALSE(AskSearchText(nullptr, QStringLiteral("x")).has_value());
}

TEST(SearchDialogs, AcceptingAnEmptyTextReturnsIt) {
    WhenModalOpens([](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->clear();
        Button(dialog, QStringLiteral("OK"))->click();
    });
    const std::optional<QString> text = AskSearchText(nullptr, QStringLiteral("x"));
    // An empty optional means cancelled, an empty string means accepted without text; callers can
    // tell the two apart.
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->isEmpty());
}

TEST(SearchDialogs, NoMatchMessage) {
    QString title, text;
    QStringList buttons;
    // Starts on a value other than the expected one, so the icon check fails if the dialog's value
    // was not read.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenModalOpens([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = ButtonTexts(box);
        Button(box, QStringLiteral("OK"))->click();
    });
    ShowNoMatch(nullptr);
    EXPECT_EQ(title, QStringLiteral("Information"));
    EXPECT_EQ(text, QStringLiteral("Kein passender Titel gefunden!"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
}
