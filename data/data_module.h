#pragma once

#include <QObject>
#include <QVariant>
#include <memory>

class QDate;

namespace clinora {

class Connection;
class DataSource;
class Dataset;

/// The shared data module: the program's one connection and the eighteen named queries, each
/// with its data source, that the windows share.
class TDm2 : public QObject {
    Q_OBJECT

public:
    /// Connects to med.mdb in the data folder and opens the queries in order. A failure is
    /// reported once ("<kind>erro gerado, com mensagem: <message>") and leaves the rest closed.
    explicit TDm2(QObject *parent = nullptr);
    ~TDm2() override;

    Connection *ADOConnection1;

    Dataset *ADOQuery1;
    Dataset *ADOQuery2;
    Dataset *ADOEditUsuarios;
    Dataset *ADOQuery4;
    Dataset *ADOEditPacientes;
    Dataset *ADOConsulta;
    Dataset *ADOConsultaPac;
    Dataset *ADOVerConsultas;
    Dataset *ADOQueryPronts;
    Dataset *ADOQueryExame;
    Dataset *ADOQueryListPronts;
    Dataset *ADOListaExames;
    Dataset *ADOListadeExames;
    Dataset *ADOClinica;
    Dataset *ADORelatConsulta;
    Dataset *ADORelatUsers;
    Dataset *ADORelatCProf;
    Dataset *ADORelatData;

    DataSource *DataSource1;
    DataSource *DataSource2;
    DataSource *DataSource3;
    DataSource *DataSource6;
    DataSource *DataSource7;
    DataSource *DataSource8;
    DataSource *DataSource9;
    DataSource *DataSource4;
    DataSource *DataSource18;
    DataSource *DataSource5;
    DataSource *DataSource10;
    DataSource *DataSource11;
    DataSource *DataSource12;
    DataSource *DataSource13;
    DataSource *DataSource14;
    DataSource *DataSource15;
    DataSource *DataSource16;
    DataSource *DataSource17;

    /// The queries in the order they open.
    QList<Dataset *> queries() const { return m_queries; }

    /// Opens ADOQueryPronts on the numbers of a patient's consultations.
    void openPatientConsultations(int patientCode);
    /// Opens ADORelatData on the consultations held from one date to another, both included, in
    /// date and time order, with their professional's and patient's names.
    void openConsultationsByDate(const QDate &from, const QDate &to);
    /// Opens ADORelatCProf on the consultations of one professional (a user's code), in date and
    /// time order, with their professional's and patient's names.
    void openConsultationsByProfessional(const QString &professional);
    /// Opens an exam list (ADOQueryListPronts or ADOListadeExames) on the exams of a consultation
    /// attached for a patient.
    static void openExamList(Dataset *exams, const QVariant &consultation, const QVariant &patient);

signals:
    /// The patient editor saved or removed a patient: the lists that show the register read it
    /// again.
    void patientsChanged(int patientCode);

private:
    void DataModuleCreate();
    Dataset *addQuery(const QString &name, const QStringList &text, DataSource *&source);

    std::unique_ptr<Connection> m_connection;
    QList<Dataset *> m_queries;
};

/// The data module of the running program, created once at start-up.
extern TDm2 *Dm2;

} // namespace clinora
