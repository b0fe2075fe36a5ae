#pragma once

// Qt
#include <QList>
#include <QString>

// The ids of the running processes whose program file lies inside folder (its path as /proc
// shows it, also after the file was deleted).
QList<int> ProcessesRunningFrom(const QString& folder);
