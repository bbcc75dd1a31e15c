// Precompiled for every test executable: the library header and what nearly every test file includes on top of it
// (GoogleTest, the widgets the view tests look for, JSON and files, the test helpers, and the model core with what
// it reads, which more than half the test files include), and Qt Test, read without the per-folder test definitions
// (they only name the folders that QFINDTESTDATA and QTEST_MAIN look in, which the tests do not use).
#pragma once
#ifdef __cplusplus
#include "TessaryPch.h"
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>
#include <cmath>
#include <limits>
#include <map>

#include "tests/support/TestSupport.h"
#include "tests/model/ModelTestSupport.h"
#endif
