#pragma once

#include <QString>

namespace clinora {

/// Where the file dialogs open: the user's Documents folder the first time, then the folder of
/// the last file picked in a dialog of the same kind. Kept between runs in the user's own
/// settings (QSettings, user scope), never in the data folder, which every user shares.
QString fileDialogFolder(const QString &kind);

/// Remembers the folder of a picked file for the dialogs of that kind; nothing for an empty
/// path (a cancelled dialog).
void rememberFileDialogFolder(const QString &kind, const QString &pickedFile);

/// The kind of a file dialog: what it does and the first file pattern of its filter
/// ("abrir-pdf", "salvar-pdf", "abrir-zip"); "abrir-arquivo" when it has none.
QString fileDialogKind(const QString &action, const QString &filter);

} // namespace clinora
