/*
 * Builds the Portuguese wording of certificates, attendance statements and exam requests from
 * plain values. The functions keep no state and touch no window or database, so each result
 * depends on its arguments alone. Names and codes are trimmed here, so callers may pass them as
 * typed.
 */
#include "document_texts.h"

namespace clinora {

namespace {
const QString LineBreak = QStringLiteral("\r\n");

QString counted(int count, const QString &one, const QString &many)
{
    // Only 1 takes the singular: 1 gives "1 dia", 3 gives "3 dias" and 0 gives "0 dias".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QString shownDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString shownTime(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}
} // namespace

QString certificateText(const QString &patient, const TimeOff &timeOff, const QString &cid,
                        bool authorized)
{
    // Days win when both are set; hours are read only when days is 0 or less. Hours are worded as
    // falling on the day held in from.
    const QString period =
        timeOff.days > 0
            ? QStringLiteral("%1 de afastamento de suas atividades a partir de %2")
                  .arg(counted(timeOff.days, QStringLiteral("dia"), QStringLiteral("dias")),
                       shownDate(timeOff.from))
            : QStringLiteral("%1 de afastamento de suas atividades no dia %2")
                  .arg(counted(timeOff.hours, QStringLiteral("hora"), QStringLiteral("horas")),
                       shownDate(timeOff.from));
    // Both values go in through one arg() call, so a "%2" inside the patient's name would stay as
    // typed instead of being replaced by the period.
    QString text = QStringLiteral("Atesto, para os devidos fins, que %1 esteve sob meus cuidados "
                                  "profissionais e necessita de %2.")
                       .arg(patient.trimmed(), period);
    if (authorized && !cid.trimmed().isEmpty())
        text += LineBreak + LineBreak +
                QStringLiteral("CID-10: %1 (informado a pedido e com autorização do paciente).")
                    .arg(cid.trimmed().toUpper());
    return text;
}

QString attendanceText(const QString &patient, const QDate &date, const QTime &from,
                       const QTime &to)
{
    return QStringLiteral("Declaro, para os devidos fins, que %1 esteve nesta clínica, em "
                          "consulta, no dia %2, das %3 às %4.")
        .arg(patient.trimmed(), shownDate(date), shownTime(from), shownTime(to));
}

QString examRequestText(const QStringList &exams, const QString &indication)
{
    QStringList lines{QStringLiteral("Solicito os seguintes exames:"), QString()};
    for (const QString &exam : exams) {
        // An entry of blanks gives no bullet: " Hemograma ", "" and "TSH" become "- Hemograma" and
        // "- TSH".
        if (!exam.trimmed().isEmpty())
            lines.append(QStringLiteral("- ") + exam.trimmed());
    }
    if (!indication.trimmed().isEmpty())
        lines << QString() << QStringLiteral("Indicação clínica: ") + indication.trimmed();
    return lines.join(LineBreak);
}

} // namespace clinora
