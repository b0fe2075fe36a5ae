#pragma once

// C++
#include <functional>
#include <stdexcept>

// Qt
#include <QString>

namespace tessaline {

class Dialogs;

// A failure inside a numbered step. Its description opens the error box.
class StepFailure : public std::runtime_error
{
public:
    explicit StepFailure(const QString& description);
    QString description() const;
};

// The location of an operation as the error box names it: the stamp, the owner and the operation.
QString OperationLocation(const QString& owner, const QString& operation);
QString OperationLocation(const QString& stamp, const QString& owner, const QString& operation);

// The full text of the error box for a failure at a numbered step.
QString ErrorBoxText(const QString& description, const QString& location, int line);

// Runs the numbered steps of one operation. A step that fails shows the error box with its
// number, and the operation carries on with the next step, so it always reaches its own end and
// resets its busy state there. A test that fails counts as true, so the guarded step is tried.
class GuardedSteps
{
public:
    // Where the error box goes: shown at once, or kept by work off the window's thread, which
    // hands its boxes to the window with its outcome.
    using ErrorBox = std::function<void(const QString& text)>;

    GuardedSteps(Dialogs& dialogs, QString location);
    GuardedSteps(ErrorBox showError, QString location);

    void run(int line, const std::function<void()>& action);
    bool test(int line, const std::function<bool()>& condition);

private:
    bool attempt(int line, const std::function<void()>& action);

    ErrorBox m_showError;
    QString m_location;
};

} // namespace tessaline
