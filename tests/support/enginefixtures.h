#pragma once

// Qt
#include <QByteArray>
#include <QString>
#include <QStringList>

// Local
#include "join/joinenvironment.h"

// A join environment whose jobs work in temporaryFolder (taken as TEMP would be) with the tool the
// program was built with; a cycle of 0 ms lets long-run tests count cycles fast.
JoinEnvironment JoinEnvironmentIn(const QString& temporaryFolder, int toolCycleMs = 0);

// Writes a file with the given bytes; fails the running test when it cannot.
QString WriteTestFile(const QString& path, const QByteArray& bytes);
// Writes a shell script, executable by its owner, with this body after the "#!/bin/sh" line.
QString WriteTestScript(const QString& path, const QByteArray& body);
