#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

// What the adding routines tell the user on the progress bar, and how "Add All" reads the
// extension typed into its prompt.

// The file-name patterns an extension answer stands for. "jpg", ".jpg" and "*.jpg" all mean
// "*.jpg"; several extensions separated by commas, semicolons or spaces ("jpg,jpeg") mean each
// of them; "*" and "*.*" mean every file. Empty for an answer that holds no extension.
QStringList ExtensionPatterns(const QString& answer);

// The patterns of the extensions that name the same kind of picture as the given patterns but
// are not among them ("*.jpeg" and "*.jpe" for "*.jpg"); empty when there are none.
QStringList NearPatterns(const QStringList& patterns);

// "1 file added." / "12 files added."
QString AddedText(int count);

// Why "Add All" added nothing: no name in folder matched patterns; nearFiles are the files of the
// tree that match NearPatterns(patterns), named in the text by their extensions.
QString NothingMatchedText(const QStringList& patterns, const QString& folder, const QStringList& nearFiles);

} // namespace tessaline
