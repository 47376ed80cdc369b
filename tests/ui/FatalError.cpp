// The last word of a jukebox that cannot go on.
#include "ui/FatalError.h"
#include "support/ModalHelper.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace zarnu;

TEST(FatalError, AMessageBoxGivesTheReasonAndTheStatusIsOne) {
    QString shown;
    test::WhenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        shown = box->text();
        EXPECT_EQ(box->windowTitle(), "Zarnu-Jukebox");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReportFatalError("cannot read zarnu.pl: Input/output error"), 1);
    // Qt may add notes of its own after it.
    EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with(
        "zarnu: cannot read zarnu.pl: Input/output error\n"));
    EXPECT_TRUE(shown.endsWith("\n\ncannot read zarnu.pl: Input/output error"))
        << shown.toStdString();
}
