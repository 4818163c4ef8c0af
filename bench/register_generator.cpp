/*
 * Fills a clinic database with made-up patients and consultations, drawn from word lists read from
 * a text file. Generator turns those lists and one seeded random source into names, addresses and
 * medical texts, and the add functions bind them row by row to a prepared insert. inOneTransaction
 * surrounds each batch: it builds a new Generator, opens a connection, runs the batch, commits and
 * closes. A statement or commit that fails throws std::runtime_error. Patients must go in before
 * consultations, which refer to them by number.
 */
#include "register_generator.h"

#include "connection.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace clinora::bench {

namespace {
/// The register's parts, section by section.
QHash<QString, QStringList> readWords()
{
    QFile file(QStringLiteral(CLINORA_REGISTER_WORDS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " CLINORA_REGISTER_WORDS);
    QHash<QString, QStringList> words;
    QString section;
    // Lines before the first [section] are dropped, and so are blank ones, except under planos:
    // there an empty entry can be picked and gives a patient with no plan. Blank lines in that
    // section therefore change how often this happens.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']'))
            section = line.mid(1, line.size() - 2);
        else if (!section.isEmpty() && !(line.isEmpty() && section != u"planos"))
            words[section].append(line);
    }
    return words;
}

class Generator {
public:
    explicit Generator(QHash<QString, QStringList> words) : m_words(std::move(words))
    {
        // Surnames by rank, the first far more often than the last (Zipf's law).
        double total = 0;
        // Running totals of 1/rank, which surname searches: three surnames give 1, 1.5 and 1.83.
        // The list is read from m_words because the parameter has been moved from.
        for (qsizetype rank = 1; rank <= m_words[QStringLiteral("sobrenomes")].size(); ++rank) {
            total += 1.0 / double(rank);
            m_surnameWeights.push_back(total);
        }
    }

    QString pick(const char *section) { return pick(m_words[QString::fromLatin1(section)]); }
    // The list must hold at least one entry; a section name missing from the file yields an empty
    // one.
    QString pick(const QStringList &list) { return list[m_random.bounded(int(list.size()))]; }
    int number(int from, int to) { return from + m_random.bounded(to - from + 1); }
    bool chance(int percent) { return m_random.bounded(100) < percent; }

    // A draw between 0 and the last total falls to the first total not below it. With totals 1,
    // 1.5 and 1.83, a draw of 1.2 gives the second surname, and the first gets 1 / 1.83, about 55
    // percent.
    QString surname()
    {
        const double at = m_random.generateDouble() * m_surnameWeights.back();
        const auto found = std::lower_bound(m_surnameWeights.cbegin(), m_surnameWeights.cend(), at);
        return m_words[QStringLiteral("sobrenomes")][found - m_surnameWeights.cbegin()];
    }

    QString personName(bool female, int extraNames)
    {
        const char *firsts = female ? "nomes_femininos" : "nomes_masculinos";
        QStringList parts{pick(firsts)};
        if (chance(35) || extraNames > 1)
            parts << pick(firsts);
        // The 70 percent is drawn again at each check but decides only the last surname: with
        // extraNames 0, the first pass is certain, the second has that chance and a third cannot
        // happen.
        for (int i = 0; i < 1 + std::min(extraNames, 2) + (chance(70) ? 1 : 0); ++i)
            parts << (i > 0 && chance(8) ? QStringLiteral("da ") + surname() : surname());
        return parts.join(u' ');
    }

    /// A name no other patient has.
    QString uniqueName(bool female)
    {
        // Four tries at each length before the names grow, so a crowded register still finds free
        // ones: tries 1 to 4 ask for no extra names, 5 to 8 for one, and from 9 on two first names
        // and at least three surnames are certain.
        for (int extra = 0;; ++extra) {
            QString name = personName(female, extra / 4);
            if (!m_names.contains(name)) {
                m_names.insert(name);
                return name;
            }
        }
    }

    QString digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + m_random.bounded(10));
        return text;
    }

    QString phone()
    {
        const QString area = QString::number(number(11, 99));
        return chance(75) ? QStringLiteral("(%1) 9%2-%3").arg(area, digits(4), digits(4))
                          : QStringLiteral("(%1) 3%2-%3").arg(area, digits(3), digits(4));
    }

    QString street()
    {
        const QString prefix = pick("logradouros");
        const int kind = m_random.bounded(10);
        const QString name =
            kind < 2 ? pick("datas")
            : kind < 6
                ? pick(chance(50) ? "nomes_femininos" : "nomes_masculinos") + u' ' + surname()
                : surname();
        return QStringLiteral("%1 %2, %3").arg(prefix, name).arg(number(1, 3200));
    }

    /// A part of a text with its number filled in.
    QString part(const char *section, int from, int to)
    {
        // The number is drawn even for a part without %d. A part ending in "%d%%" drawn as 40
        // becomes "40%%" and then "40%".
        return QString(pick(section))
            .replace(QStringLiteral("%d"), QString::number(number(from, to)))
            .replace(QStringLiteral("%%"), QStringLiteral("%"));
    }

    QString anamnesis()
    {
        QStringList text{
            QStringLiteral("Paciente refere %1 e %2.").arg(pick("queixas"), pick("queixas"))};
        for (int i = number(7, 10); i > 0; --i)
            text << part("historias", 2, 30);
        for (int i = number(5, 7); i > 0; --i)
            text << part("exames", 2, 140);
        for (int i = number(2, 4); i > 0; --i)
            text << part("condutas", 3, 30);
        return text.join(QStringLiteral("\r\n"));
    }

    QString prescription()
    {
        QStringList text{QStringLiteral("Uso INT:")};
        for (int i = number(3, 6); i > 0; --i)
            text << part("remedios", 3, 14);
        if (chance(30))
            text << QStringLiteral("Uso EXT:") << part("remedios", 3, 10);
        return text.join(QStringLiteral("\r\n\r\n"));
    }

private:
    QHash<QString, QStringList> m_words;
    std::vector<double> m_surnameWeights;
    QSet<QString> m_names;
    // The fixed seed repeats the same numbers for the same calls, so adding, dropping or
    // reordering a draw changes what is generated after it.
    QRandomGenerator m_random{2027};
};

void run(QSqlQuery &query)
{
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

void addPatients(QSqlDatabase &db, Generator &generate, int patients)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO Pacientes (nome, rua, bairro, cidade, cep, tel, cpf, identidade, mae, pai, "
        "plano, nascimento) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate oldest(1935, 1, 1);
    for (int i = 0; i < patients; ++i) {
        const bool female = generate.chance(55);
        query.addBindValue(generate.uniqueName(female));
        query.addBindValue(generate.street());
        query.addBindValue(generate.pick("bairros"));
        query.addBindValue(generate.pick("cidades"));
        query.addBindValue(generate.digits(5) + u'-' + generate.digits(3));
        query.addBindValue(generate.phone());
        query.addBindValue(QStringLiteral("%1.%2.%3-%4")
                               .arg(generate.digits(3), generate.digits(3), generate.digits(3),
                                    generate.digits(2)));
        query.addBindValue(generate.digits(8) + u'-' + generate.digits(1));
        query.addBindValue(generate.personName(true, 0));
        query.addBindValue(generate.chance(90) ? generate.personName(false, 0) : QString());
        query.addBindValue(generate.pick("planos"));
        query.addBindValue(
            oldest.addDays(generate.number(0, 32000)).toString(QStringLiteral("dd/MM/yyyy")));
        run(query);
    }
}

void addConsultations(QSqlDatabase &db, Generator &generate, int patients, int consultations)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, "
                                 "Anamnese, Hora, Pagamento, Valor) VALUES (?, ?, ?, ?, ?, ?, ?, "
                                 "?)"));
    // Patient 1's 200 consultations lie evenly among the others.
    const int ownEvery = std::max(1, consultations / 200);
    const QDate first(2015, 1, 5);
    const int days = int(first.daysTo(QDate(2026, 12, 18)));
    for (int i = 0; i < consultations; ++i) {
        // With 10150 consultations ownEvery is 50, so i = 0, 50 and so on up to 9950 go to patient
        // 1; the second test keeps out 10000, 10050 and 10100. Below 400 consultations ownEvery is
        // 1 and the first 200 all go to patient 1.
        const bool own = i % ownEvery == 0 && i / ownEvery < 200;
        // Few patients come often, most seldom.
        const double u = generate.chance(50) ? 1.0 : 0.0;
        // u = 1 spreads the draw evenly, u = 0 squares it towards the low numbers. For 1000
        // patients a draw of 0.5 gives patient 501 or 251. It is computed for patient 1's rows
        // too, so the draws stay in step.
        const int other =
            2 + int(std::pow(double(generate.number(0, 1 << 20)) / double(1 << 20), 2.0 - u) *
                    double(std::max(1, patients - 2)));
        // The 64-bit product matters: days is 4365, so 32 bits would overflow near 492,000
        // consultations.
        query.addBindValue(first.addDays(qint64(i) * days / std::max(1, consultations))
                               .toString(QStringLiteral("yyyy-MM-dd")));
        query.addBindValue(1);
        query.addBindValue(own ? 1 : std::min(other, patients));
        query.addBindValue(generate.prescription());
        query.addBindValue(generate.anamnesis());
        query.addBindValue(QStringLiteral("%1:%2:00")
                               .arg(generate.number(8, 17), 2, 10, QChar(u'0'))
                               .arg(generate.number(0, 3) * 15, 2, 10, QChar(u'0')));
        query.addBindValue(generate.chance(60) ? QStringLiteral("Convênio")
                                               : QStringLiteral("Particular"));
        query.addBindValue(generate.chance(60) ? 0 : 25000);
        run(query);
    }
}
} // namespace

namespace {
void inOneTransaction(const QString &databasePath,
                      const std::function<void(QSqlDatabase &, Generator &)> &work)
{
    // Read before the connection is opened, so a missing word file throws with the database
    // untouched.
    Generator generate(readWords());
    {
        // The block ends the handle's life before closeConnection, since Qt expects no
        // QSqlDatabase object to be using a connection when it is removed.
        QSqlDatabase db = openConnection(databasePath, QStringLiteral("register-generator"));
        db.transaction();
        work(db, generate);
        if (!db.commit())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    closeConnection(QStringLiteral("register-generator"));
}
} // namespace

void generateRealisticPatients(const QString &databasePath, int patients)
{
    inOneTransaction(databasePath, [&](QSqlDatabase &db, Generator &generate) {
        addPatients(db, generate, patients);
    });
}

void generateRealisticConsultations(const QString &databasePath, int consultations, int patients)
{
    inOneTransaction(databasePath, [&](QSqlDatabase &db, Generator &generate) {
        addConsultations(db, generate, patients, consultations);
    });
}

// Two separate transactions: if the consultations fail, the patients stay stored.
void generateRealisticRegister(const QString &databasePath, int patients, int consultations)
{
    generateRealisticPatients(databasePath, patients);
    generateRealisticConsultations(databasePath, consultations, patients);
}

} // namespace clinora::bench
