/*
 * Fills a newly created database with a made-up clinic, twelve patients and three consultations.
 * addSampleRecords opens the database that belongs to the folder and passes one query through the
 * three insert steps, all inside a single transaction, so a failure leaves none of the rows. The
 * steps run in a fixed order because the consultations refer to patients by number. The user
 * "admin" must exist beforehand, since the consultations look up its code.
 */
#include "sample_records.h"

#include "connection.h"
#include "errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

namespace clinora {

namespace {

// Ties the connection opened in addSampleRecords to the Closer that closes it: both must use the
// same name.
const QString ConnectionName = QStringLiteral("clinora-install-samples");

// The fields point to UTF-8 literals, which addPatients converts with QString::fromUtf8 so that
// accented names arrive intact.
struct SamplePatient {
    const char *name;
    const char *street;
    const char *district;
    const char *phone;
    const char *plan;
    const char *birth;
};

// Birth dates are stored as text, day first: "02/11/1972" is 2 November. The consultations below
// use year-first dates instead.
const SamplePatient Patients[] = {
    {"Ana Beatriz Souza", "Rua das Acácias, 120", "Jardim América", "11 3456-7821", "Unimed",
     "14/03/1985"},
    {"João Pedro Almeida", "Av. Brasil, 1500", "Centro", "11 98765-4321", "Particular",
     "02/11/1972"},
    {"José Carlos Ferreira", "Rua XV de Novembro, 45", "Centro", "11 3321-0098", "Amil",
     "23/07/1958"},
    {"Maria Aparecida Lima", "Rua São Bento, 300", "Vila Nova", "11 99812-3344", "Bradesco Saúde",
     "09/09/1990"},
    {"Mariana Costa Ribeiro", "Rua dos Ipês, 77", "Jardim Europa", "11 3012-5566", "SulAmérica",
     "30/01/2001"},
    {"Pedro Henrique Gomes", "Av. Paulista, 2000", "Bela Vista", "11 97654-1234", "Unimed",
     "17/05/1966"},
    {"Francisca Oliveira", "Rua Sete de Setembro, 12", "Centro", "11 3222-9087", "Particular",
     "05/12/1949"},
    {"Lucas Martins Rocha", "Rua Goiás, 801", "Santa Paula", "11 96543-2109", "Amil", "21/08/1995"},
    {"Carla Dias Fernandes", "Rua Bahia, 56", "Higienópolis", "11 3654-7788", "Unimed",
     "11/04/1979"},
    {"Rafael Santos Vieira", "Av. Rio Branco, 940", "Centro", "11 95432-6677", "Particular",
     "28/02/1988"},
    {"Antônio Pereira Lopes", "Rua Amazonas, 220", "Vila Maria", "11 3789-1122", "SulAmérica",
     "15/10/1963"},
    {"Juliana Carvalho Soares", "Rua Minas Gerais, 14", "Jardim Paulista", "11 94321-5566",
     "Bradesco Saúde", "03/06/1993"},
};

// transaction() and commit() report failure by returning false; this turns that into an exception,
// so that addSampleRecords has one path for undoing the work.
void check(bool done, const QSqlDatabase &db)
{
    if (!done)
        throw DatabaseError(connectionErrorText(db.lastError(), db));
}

void addClinic(QSqlQuery &query)
{
    execute(query,
            QStringLiteral("INSERT INTO clinica (nome, endereco, bairro, cidade, cep, telefone, "
                           "documento) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("Clínica Exemplo"), QStringLiteral("Rua das Flores, 100"),
             QStringLiteral("Centro"), QStringLiteral("São Paulo - SP"),
             QStringLiteral("01001-000"), QStringLiteral("11 3000-0000"),
             QStringLiteral("00.000.000/0001-00")});
}

// No inscricao is given, so the database numbers the patients itself. addConsultations counts on
// the first three being 1 to 3, which is why this runs on a fresh register.
void addPatients(QSqlQuery &query)
{
    for (const SamplePatient &patient : Patients) {
        execute(query,
                QStringLiteral("INSERT INTO Pacientes (nome, rua, bairro, cidade, tel, plano, "
                               "nascimento) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(patient.name), QString::fromUtf8(patient.street),
                 QString::fromUtf8(patient.district), QStringLiteral("São Paulo"),
                 QString::fromUtf8(patient.phone), QString::fromUtf8(patient.plan),
                 QString::fromUtf8(patient.birth)});
    }
}

void addConsultations(QSqlQuery &query)
{
    const QString prescription = QStringLiteral("Uso INT:\r\n\r\n Dipirona 500 mg - 1 comprimido "
                                                "de 6 em 6 horas, se dor ou febre.");
    const QString anamnesis = QStringLiteral("Queixa de cefaleia há três dias, sem febre.");
    const QStringList dates{QStringLiteral("2026-11-03"), QStringLiteral("2026-11-17"),
                            QStringLiteral("2026-12-01")};
    // The loop counter is the patient's code, counted from 1, while the list of dates counts from
    // 0: patient 1 gets dates[0], 2026-11-03, and patient 3 gets dates[2], 2026-12-01. A higher
    // limit would need more dates.
    for (int patient = 1; patient <= 3; ++patient) {
        execute(
            query,
            QStringLiteral("INSERT INTO Consultas (Data, Cod_med, Cod_pac, Prontuario, Anamnese, "
                           "Hora) VALUES (?, (SELECT cod FROM Usuarios WHERE nome = 'admin'), ?, "
                           "?, ?, ?)"),
            {dates[patient - 1], patient, prescription, anamnesis, QStringLiteral("09:30:00")});
    }
}

} // namespace

void addSampleRecords(const QString &folder)
{
    // Destroyed last, once the database handle and the query below are gone.
    const struct Closer {
        ~Closer() { closeConnection(ConnectionName); }
    } closer;
    QSqlDatabase db = openConnection(databaseLocation(folder), ConnectionName);
    QSqlQuery query(db);
    check(db.transaction(), db);
    try {
        addClinic(query);
        addPatients(query);
        addConsultations(query);
        // The commit is checked inside the try block, so a failed commit is rolled back just like
        // a failed insert.
        check(db.commit(), db);
    } catch (const Error &) {
        db.rollback();
        // Rethrown so that the caller learns of the failure; main prints the message and returns
        // 1.
        throw;
    }
}

} // namespace clinora
