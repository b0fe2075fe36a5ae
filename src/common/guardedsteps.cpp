/*
 * Builds the error box text and runs numbered steps, so that a thrown exception becomes an error
 * box naming the step's number instead of ending the operation. attempt catches StepFailure and
 * any other std::exception, formats the text with the location and line, and hands it to the
 * callback given at construction.
 */
#include "guardedsteps.h"

// Local
#include "dialogs.h"

namespace tessaline {

namespace {
const QString kStamp = QStringLiteral("Plivane2021/08/31");
const QString kSupportAddress = QStringLiteral("support@tessaline.org");
}

StepFailure::StepFailure(const QString& description)
    : std::runtime_error(description.toStdString())
{
}

QString StepFailure::description() const
{
    return QString::fromStdString(what());
}

QString OperationLocation(const QString& owner, const QString& operation)
{
    return OperationLocation(kStamp, owner, operation);
}

QString OperationLocation(const QString& stamp, const QString& owner, const QString& operation)
{
    return stamp + QLatin1Char('.') + owner + QLatin1Char('.') + operation;
}

// Lines are broken with CR LF, and with CR CR before the support line; WriteToStandardError turns
// these into LF on the command line.
QString ErrorBoxText(const QString& description, const QString& location, int line)
{
    return description + QStringLiteral("\r\n") + QStringLiteral("in ") + location + QLatin1Char(' ')
        + QStringLiteral("at line ") + QString::number(line) + QStringLiteral("\r\r")
        + QStringLiteral("Please email screenshot of this message to ") + kSupportAddress;
}

// dialogs is captured by reference, so it must outlive this object.
GuardedSteps::GuardedSteps(Dialogs& dialogs, QString location)
    : GuardedSteps([&dialogs](const QString& text) { dialogs.showError(text); }, std::move(location))
{
}

GuardedSteps::GuardedSteps(ShowError showError, QString location)
    : m_showError(std::move(showError))
    , m_location(std::move(location))
{
}

void GuardedSteps::run(int line, const std::function<void()>& action)
{
    attempt(line, action);
}

bool GuardedSteps::test(int line, const std::function<bool()>& condition)
{
    bool result = true;
    // result starts true and keeps that value when condition throws, so a failed test still lets
    // its guarded step run.
    attempt(line, [&] { result = condition(); });
    return result;
}

bool GuardedSteps::attempt(int line, const std::function<void()>& action)
{
    QString description;
    try {
        action();
        return true;
    } catch (const StepFailure& failure) {
        description = failure.description();
    } catch (const std::exception& failure) {
        description = QString::fromLocal8Bit(failure.what());
    }
    m_showError(ErrorBoxText(description, m_location, line));
    return false;
}

} // namespace tessaline
