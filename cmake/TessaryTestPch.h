// Precompiled for every test executable: the library header and what nearly every test file includes on top of it
// (GoogleTest, the widgets the view tests look for, JSON and files, the test helpers, and the model core with what
// it reads, which more than half the test files include). Qt Test stays out: its headers read the per-folder test
// definitions, which would keep the header from being used in all but one folder.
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
