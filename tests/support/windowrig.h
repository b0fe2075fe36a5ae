#pragma once

// C++
#include <optional>

// Qt
#include <QPushButton>
#include <QString>
#include <QTest>

// Local
#include "app/form1.h"
#include "join/joinenvironment.h"
#include "program/programcore.h"

namespace tessaline {

class Desktop;
class Dialogs;
class RandomSource;

// The window as main() builds it: the program's core, then the window that shows it, with the
// test's own dialogs, desktop and random source.
struct WindowRig
{
    WindowRig(Dialogs& dialogs, Desktop& desktop, RandomSource& random, JoinEnvironment environment = {},
              QString programFolder = {})
        : core(dialogs, desktop, std::move(environment), std::move(programFolder))
        , form(core, dialogs, desktop, random)
    {
    }

    // Presses "Start Joining" and waits until the join has ended and the window has shown how;
    // nothing when no join ended.
    std::optional<JoinOutcome> join()
    {
        std::optional<JoinOutcome> outcome;
        const QMetaObject::Connection ended =
            QObject::connect(&core.join, &JoinJob::finished, [&outcome](const JoinOutcome& ended) { outcome = ended; });
        form.PushButton2->click();
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, kLongestJoinMs))
            outcome.reset();
        QObject::disconnect(ended);
        return outcome;
    }

    static constexpr int kLongestJoinMs = 240000;
    ProgramCore core;
    Form1 form;
};

} // namespace tessaline
