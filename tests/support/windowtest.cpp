// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/windowtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>


namespace platograph::testing {

// Gives a widget test a shown MainWindow and helpers for its scratch files. SetUp routes error
// messages into the errors list, and TearDown destroys the window while that list, which the hook
// reaches through this, still exists.
void WindowTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    WindowHooks hooks;
    hooks.errorBox = [this](QWidget*, const QString& message) { errors.push_back(message); };
    form = std::make_unique<MainWindow>(std::move(hooks));
    form->show();
    // Delivers the pending show events before the test looks at the window.
    QCoreApplication::processEvents();
}

void WindowTest::TearDown() {
    form.reset();
}

QStringList WindowTest::Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

QByteArray WindowTest::Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WindowTest::Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace platograph::testing
