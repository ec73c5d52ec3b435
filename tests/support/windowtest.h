// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the widget tests drive it: made and shown on the offscreen
// platform with its error box replaced by a list of the messages (a test
// answers the other dialogs through form->Hooks()), and a scratch folder for
// the files a test writes.
#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "ui/mainwindow.h"

namespace platograph::testing {

class WindowTest : public ::testing::Test {
protected:
    // Makes and shows the window; a subclass's SetUp calls this first.
    void SetUp() override;
    // Closes the window.
    void TearDown() override;

    // The window's child of that object name; a test failure when there is none.
    template <typename T>
    T* Child(const QString& name) const {
        T* child = form->findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    QComboBox* Box(const char* name) const { return Child<QComboBox>(QString::fromLatin1(name)); }

    // A name in the scratch folder, and the folder's files (hidden ones too).
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Entries() const;
    // A file's bytes (empty when it cannot be read); writing bytes to a file.
    static QByteArray Read(const QString& path);
    static void Write(const QString& path, const QByteArray& bytes);

    std::unique_ptr<MainWindow> form;
    QStringList errors;  // the error boxes shown, in order
    QTemporaryDir dir;
};

}  // namespace platograph::testing
