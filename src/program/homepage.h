#pragma once

class QString;

namespace tessaline {

class Desktop;
class RandomSource;

// Tessaline's own page, installed beside the executable.
inline constexpr const char* kHomePageFile = "tessaline.html";

// The address of the page in the program folder, as a file URL.
QString HomePageAddress(const QString& programFolder);

// One start in a hundred shows the program's page in the browser; the program does not wait for
// it.
void OpenHomePageByChance(RandomSource& random, Desktop& desktop, const QString& address);

} // namespace tessaline
