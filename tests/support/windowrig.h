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
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"

namespace tessaline {

// The window as main() builds it: the program's core, then the window that shows it, with
// recording dialogs and desktop and a scripted random source, and the window loaded as main()
// loads it before showing it.
struct WindowRig
{
    // NotLoaded leaves Form_Load to the test, which scripts or checks start-up first.
    enum class Start { Loaded, NotLoaded };

    explicit WindowRig(JoinEnvironment environment = {}, QString programFolder = {}, Start start = Start::Loaded)
        : core(dialogs, desktop, std::move(environment), std::move(programFolder))
        , form(core, dialogs, desktop, random)
    {
        if (start == Start::Loaded)
            form.Form_Load();
    }

    // With the test's own dialogs, desktop and random source, and the window not loaded.
    WindowRig(Dialogs& ownDialogs, Desktop& ownDesktop, RandomSource& ownRandom, JoinEnvironment environment = {},
              QString programFolder = {})
        : core(ownDialogs, ownDesktop, std::move(environment), std::move(programFolder))
        , form(core, ownDialogs, ownDesktop, ownRandom)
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
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    ScriptedRandom random;
    ProgramCore core;
    Form1 form;
};

} // namespace tessaline
