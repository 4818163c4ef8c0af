/*
 * Looks up the professional of a consultation and checks the name, then the council number,
 * warning about the first one that is empty.
 */
#include "document_signer.h"

#include "data_module.h"
#include "dialogs.h"
#include "documents.h"

namespace clinora {

bool professionalMaySign(int consultationNumber)
{
    const Professional professional =
        documentConsultation(Dm2->ADOConnection1, consultationNumber).professional;
    if (professional.name.isEmpty()) {
        dialogs().warning(QStringLiteral(
            "Não é possível imprimir: o profissional desta consulta não tem o nome completo "
            "cadastrado. Preencha o campo \"NOME:\" no cadastro de usuários."));
        return false;
    }
    // Checked after the name because this warning quotes it. With both missing, the user sees only
    // the name warning on this attempt.
    if (professional.number.isEmpty()) {
        dialogs().warning(
            QStringLiteral("Não é possível imprimir: %1 não tem número de conselho cadastrado. "
                           "Preencha o campo \"N. Conselho (CRM):\", com o conselho e a UF, no "
                           "cadastro de usuários.")
                .arg(professional.name));
        return false;
    }
    return true;
}

} // namespace clinora
