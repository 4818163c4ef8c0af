/*
 * Builds the program's connection and the queries the windows share, then connects and opens them.
 * The constructor gives each query its starting text, its data source and, where windows edit, the
 * table and key to write to, and only then calls DataModuleCreate(). The open... methods later
 * replace a query's text, set its parameters and open it again. The queries run on the one
 * Connection the module owns.
 */
#include "data_module.h"

#include "connection.h"
#include "data_source.h"
#include "dataset.h"
#include "dialogs.h"
#include "errors.h"
#include "folders.h"

#include <QDate>

namespace clinora {

// The constructor does not set this pointer; the code that creates the module does. The destructor
// clears it.
TDm2 *Dm2 = nullptr;

namespace {
// Shared with the join below by ADORelatCProf and ADORelatData, in their starting texts and in
// those set later, so that their columns stay the same whichever filter is applied.
const QString ReportColumns =
    QStringLiteral("SELECT Consultas.Numero, Consultas.Data, Consultas.Cod_med, Consultas.Cod_pac, "
                   "Consultas.Hora, Usuarios.medico, Pacientes.nome");
// Both joins are inner: a consultation whose patient or professional has no row is left out of the
// reports.
const QString ReportJoin =
    QStringLiteral("FROM Usuarios INNER JOIN (Pacientes INNER JOIN Consultas ON "
                   "Pacientes.inscricao=Consultas.Cod_pac) ON Usuarios.cod=Consultas.Cod_med");
// Used by the texts set later; the starting texts sort by date alone.
const QString ReportOrder = QStringLiteral("ORDER BY Consultas.Data, Consultas.Hora;");

/// The nine fields that the consultation queries keep whatever their text returns.
QList<FieldDef> consultationFields()
{
    return {
        {QStringLiteral("Numero"), FieldKind::AutoIncrement, 0, true, {}},
        {QStringLiteral("Data"), FieldKind::Date, 0, false, {}},
        {QStringLiteral("Cod_med"), FieldKind::Integer, 0, false, {}},
        {QStringLiteral("Cod_pac"), FieldKind::Integer, 0, false, {}},
        {QStringLiteral("Prontuario"), FieldKind::Memo, 0, false, {}},
        {QStringLiteral("Anamnese"), FieldKind::Memo, 0, false, {}},
        {QStringLiteral("Hora"), FieldKind::Time, 0, false, QStringLiteral("hh:nn")},
        {QStringLiteral("Pagamento"), FieldKind::Text, 50, false, {}},
        {QStringLiteral("Valor"), FieldKind::Integer, 0, false, {}},
    };
}
} // namespace

TDm2::TDm2(QObject *parent)
    : QObject(parent), m_connection(std::make_unique<Connection>(QStringLiteral("ADOConnection1")))
{
    setObjectName(QStringLiteral("Dm2"));
    // A plain pointer for the windows; m_connection keeps the ownership, so it must not be deleted
    // through this one.
    ADOConnection1 = m_connection.get();
    // The order of these calls is the order of m_queries, and so the order in which the list is
    // handed over for opening.
    ADOQuery1 = addQuery(QStringLiteral("ADOQuery1"), {QStringLiteral("Select * from pacientes")},
                         DataSource1);
    ADOQuery2 = addQuery(
        QStringLiteral("ADOQuery2"),
        {QStringLiteral("select cod, nome, nivel"), QStringLiteral("from Usuarios")}, DataSource2);
    ADOEditUsuarios = addQuery(QStringLiteral("ADOEditUsuarios"),
                               {QStringLiteral("select * from Usuarios")}, DataSource3);
    ADOQuery4 = addQuery(QStringLiteral("ADOQuery4"), {QStringLiteral("select * from Pacientes")},
                         DataSource6);
    ADOEditPacientes = addQuery(QStringLiteral("ADOEditPacientes"),
                                {QStringLiteral("select * from Pacientes")}, DataSource7);
    ADOConsulta = addQuery(QStringLiteral("ADOConsulta"),
                           {QStringLiteral("Select * from Consultas")}, DataSource8);
    ADOConsultaPac = addQuery(QStringLiteral("ADOConsultaPac"),
                              {QStringLiteral("Select * from pacientes")}, DataSource9);
    ADOVerConsultas = addQuery(QStringLiteral("ADOVerConsultas"),
                               {QStringLiteral("Select * from Consultas")}, DataSource4);
    ADOQueryPronts = addQuery(QStringLiteral("ADOQueryPronts"),
                              {QStringLiteral("select * from consultas")}, DataSource18);
    ADOQueryExame = addQuery(QStringLiteral("ADOQueryExame"),
                             {QStringLiteral("select * from Exames")}, DataSource5);
    ADOQueryListPronts = addQuery(
        QStringLiteral("ADOQueryListPronts"),
        {QStringLiteral("select cod, nome, cod_pront, cod_paciente from Exames")}, DataSource10);
    ADOListaExames = addQuery(QStringLiteral("ADOListaExames"),
                              {QStringLiteral("select * from Exames ")}, DataSource11);
    ADOListadeExames = addQuery(
        QStringLiteral("ADOListadeExames"),
        {QStringLiteral("select nome, cod, cod_pront, cod_paciente from Exames")}, DataSource12);
    ADOClinica = addQuery(QStringLiteral("ADOClinica"), {QStringLiteral("select * from clinica")},
                          DataSource13);
    // The WHERE pairs each consultation with its patient; without it the two tables would give
    // every combination of their rows.
    ADORelatConsulta =
        addQuery(QStringLiteral("ADORelatConsulta"),
                 {QStringLiteral("SELECT data, hora, prontuario, cod_pac, nome"),
                  QStringLiteral("FROM Consultas, Pacientes"),
                  QStringLiteral("WHERE Cod_pac=inscricao"), QStringLiteral("ORDER BY data;")},
                 DataSource14);
    ADORelatUsers = addQuery(QStringLiteral("ADORelatUsers"),
                             {QStringLiteral("select * from usuarios")}, DataSource15);
    // Starts without a filter, on the consultations of all professionals, until
    // openConsultationsByProfessional() replaces the text.
    ADORelatCProf = addQuery(
        QStringLiteral("ADORelatCProf"),
        {ReportColumns, ReportJoin, QStringLiteral("ORDER BY Consultas.Data;")}, DataSource16);
    // The fixed period is only a starting text: openConsultationsByDate() puts parameters in its
    // place.
    ADORelatData =
        addQuery(QStringLiteral("ADORelatData"),
                 {ReportColumns, ReportJoin,
                  QStringLiteral("WHERE Consultas.Data Between '2015-01-01' And '2015-06-01'"),
                  QStringLiteral("ORDER BY Consultas.Data;")},
                 DataSource17);
    // The queries that the windows edit, or delete from, through their controls.
    ADOQuery2->setUpdateTable(QStringLiteral("Usuarios"), QStringLiteral("cod"));
    ADOEditUsuarios->setUpdateTable(QStringLiteral("Usuarios"), QStringLiteral("cod"));
    // Patients are keyed by inscricao, not cod; Consultas.Cod_pac refers to the same value.
    ADOQuery4->setUpdateTable(QStringLiteral("Pacientes"), QStringLiteral("inscricao"));
    ADOEditPacientes->setUpdateTable(QStringLiteral("Pacientes"), QStringLiteral("inscricao"));
    ADOConsulta->setUpdateTable(QStringLiteral("Consultas"), QStringLiteral("Numero"));
    ADOVerConsultas->setUpdateTable(QStringLiteral("Consultas"), QStringLiteral("Numero"));
    ADOQueryExame->setUpdateTable(QStringLiteral("Exames"), QStringLiteral("cod"));
    // openExamList() gives this query and ADOListadeExames other texts, which still select cod,
    // the key named here. A new text should keep it.
    ADOQueryListPronts->setUpdateTable(QStringLiteral("Exames"), QStringLiteral("cod"));
    ADOListaExames->setUpdateTable(QStringLiteral("Exames"), QStringLiteral("cod"));
    ADOListadeExames->setUpdateTable(QStringLiteral("Exames"), QStringLiteral("cod"));
    ADOClinica->setUpdateTable(QStringLiteral("clinica"), QStringLiteral("id"));
    ADOConsulta->setFixedFields(consultationFields());
    ADOVerConsultas->setFixedFields(consultationFields());
    // Comes last because it connects and opens: the queries, their update tables and their fixed
    // fields must be in place by then.
    DataModuleCreate();
}

TDm2::~TDm2()
{
    // Compared first, so that destroying one module does not clear a pointer set to another.
    if (Dm2 == this)
        Dm2 = nullptr;
}

// Creates a query and its data source as children of the module. The source goes out through the
// reference into the public member, while the query is returned for the caller to assign.
Dataset *TDm2::addQuery(const QString &name, const QStringList &text, DataSource *&source)
{
    auto *query = new Dataset(m_connection.get(), name, this);
    for (const QString &line : text)
        query->sql().add(line);
    source = new DataSource(query, this);
    m_queries.append(query);
    return query;
}

void TDm2::DataModuleCreate()
{
    // Does nothing on a fresh Connection. On an open one it is needed, since connect() returns at
    // once while connected and a new location would not take effect.
    ADOConnection1->disconnect();
    try {
        // Inside the try, because finding the location may also fail, and the user should get the
        // same message for it.
        ADOConnection1->setLocation(databaseLocation(DataFolder()));
        ADOConnection1->connect();
        // Shown before the queries are opened, so that the warning is not lost if opening them
        // fails.
        if (!ADOConnection1->notice().isEmpty())
            dialogs().warning(ADOConnection1->notice());
        Dataset::openLazily(m_queries);
    } catch (const Error &error) {
        // The error ends here and does not leave the constructor: the module exists even without a
        // database, and the program can go on to show its windows.
        dialogs().message(error.typeName() + QStringLiteral("erro gerado, com mensagem: ") +
                          error.message());
    }
}

void TDm2::openPatientConsultations(int patientCode)
{
    ADOQueryPronts->sql().clear();
    // The number goes into the text directly: code 42 gives "where Cod_pac =42;". As an int it
    // needs no quoting. The arg() applies to the second line alone, since it binds tighter than
    // <<.
    ADOQueryPronts->sql() << QStringLiteral("SELECT Numero from Consultas")
                          << QStringLiteral("where Cod_pac =%1;").arg(patientCode);
    ADOQueryPronts->open();
}

// Works on the list it is given and on no member, hence static. An exam must match both the
// consultation and the patient; if either value reaches the engine as NULL, no row matches, since
// nothing equals NULL in SQL.
void TDm2::openExamList(Dataset *exams, const QVariant &consultation, const QVariant &patient)
{
    exams->close();
    exams->sql().clear();
    exams->sql() << QStringLiteral("Select nome, cod, cod_pront, cod_paciente from Exames")
                 << QStringLiteral("where cod_pront = :pront and cod_paciente = :pac ");
    // The names here must match :pront and :pac in the text just set.
    exams->paramByName(QStringLiteral("pront")).setValue(consultation);
    exams->paramByName(QStringLiteral("pac")).setValue(patient);
    exams->open();
}

void TDm2::openConsultationsByDate(const QDate &from, const QDate &to)
{
    // The whole text is rebuilt on each call, so nothing of an earlier period remains. Equal dates
    // give that single day; a start later than the end gives no rows, as BETWEEN does not swap its
    // bounds.
    ADORelatData->sql().clear();
    ADORelatData->sql() << ReportColumns << ReportJoin
                        << QStringLiteral(
                               "WHERE Consultas.Data Between :datainicial And :datafinal")
                        << ReportOrder;
    // Passed as dates through parameters, which leaves their written form out of the statement's
    // text.
    ADORelatData->paramByName(QStringLiteral("datainicial")).setValue(from);
    ADORelatData->paramByName(QStringLiteral("datafinal")).setValue(to);
    ADORelatData->open();
}

void TDm2::openConsultationsByProfessional(const QString &professional)
{
    ADORelatCProf->sql().clear();
    // The value is compared with Cod_med, the code, and not with the name in Usuarios.medico,
    // which the join only adds for display.
    ADORelatCProf->sql() << ReportColumns << ReportJoin
                         << QStringLiteral("WHERE Consultas.Cod_med= :prof") << ReportOrder;
    ADORelatCProf->paramByName(QStringLiteral("prof")).setValue(professional);
    ADORelatCProf->open();
}

} // namespace clinora
