#pragma once
// The chat panel with a visitor in conversation (the sending fixture) and a
// signed-in user's picture folder of its own under a private HOME, a fake
// desktop for the screenshot tool and the manual clock's second for the
// picture names. The process-wide folders are emptied again afterwards.

#include "sending_fixture.h"

#include "VZAppFolders.h"
#include "VZChatingLogWidget.h"
#include "VZScreenGrabber.h"
#include "VZShotScreen.h"
#include "private_home.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vztest {

class PicturesTest : public SendingTest
{
protected:
    // The manual clock's second (the chat fixture's), in every picture name.
    static constexpr std::int64_t kPicturesSecond = kChatFixtureUtcMs / 1000;
    static constexpr int kPicturesLogWidth = 416; // a log copy is 400 wide at most

    void SetUp() override
    {
        ASSERT_TRUE(home.enter());
        folder = QString::fromStdString(userEmotionFolder());
        ASSERT_FALSE(folder.isEmpty());
        ASSERT_TRUE(folder.startsWith(home.path()));
        SendingTest::SetUp();
        panel->chatLog()->resize(kPicturesLogWidth, 300);
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        SendingTest::TearDown();
        home.leave();
    }

    // The names of the input's images, in document order, with their files.
    QStringList inputImages() const
    {
        QStringList names;
        for (QTextBlock block = input()->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                for (int i = 0; format.isImageFormat() && i < it.fragment().length(); ++i)
                    names << format.toImageFormat().name();
            }
        }
        return names;
    }
    // "<counter>_<second><tail>", the picture name the panel gives now.
    QString pictureName(const QString& tail) const
    {
        return QStringLiteral("%1_%2%3").arg(panel->messageCounter()).arg(kPicturesSecond).arg(tail);
    }
    QImage folderPicture(const QString& name) const { return QImage(folder + name); }
    bool inFolder(const QString& name) const { return QFileInfo::exists(folder + name); }
    QStringList folderFiles() const { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    CPrivateUserHome home;
    QString folder; // ends with "/"
};

} // namespace vztest
