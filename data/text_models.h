#pragma once

#include <QList>
#include <QString>

namespace clinora {

class Connection;

/// A text a professional keeps to insert into a consultation ("Modelos"): a prescription, a
/// certificate's text.
struct TextModel {
    int code = 0; ///< Modelos.cod
    QString name;
    QString text;
};

/// A professional's models, by name. Raises DatabaseError.
QList<TextModel> textModels(Connection *connection, int professional);

/// Keeps a text under a name for a professional, in one transaction: replaces the text of a
/// model of that name (names compared as the database compares texts, capitals aside), or adds
/// one. Raises
/// DatabaseError (a second workstation adding the same name at the same moment is refused by the
/// database).
void saveTextModel(Connection *connection, int professional, const QString &name,
                   const QString &text);

/// Removes a model of a professional. Raises DatabaseError.
void removeTextModel(Connection *connection, int professional, int code);

} // namespace clinora
