#include "config_file.h"
#include "data_folder_setup.h"
#include "errors.h"
#include "password.h"
#include "test_data_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace clinora;

class TestInstaller : public QObject {
    Q_OBJECT

private:
    static QStringList columns(QSqlDatabase db, const QString &table)
    {
        QStringList names;
        const QSqlRecord record = db.record(table);
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        return names;
    }

private slots:
    void freshFolderHoldsWhatFirstRunNeeds()
    {
        TestDataFolder folder;
        QCOMPARE(folder.readFile(QStringLiteral("setup.cfg")), QByteArray("1\r\n"));
        QCOMPARE(folder.readFile(QStringLiteral("cont.cfg")), QByteArray("0\r\n"));
        QVERIFY(QFileInfo(folder.file(QStringLiteral("ex"))).isDir());
        QVERIFY(!QFileInfo::exists(folder.file(QStringLiteral("logo.cfg"))));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM Usuarios")),
                 QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT nivel FROM Usuarios WHERE nome = 'admin'")),
                 QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM clinica")),
                 QStringLiteral("0"));
    }

    void adminCannotLogInBeforeFirstRun()
    {
        TestDataFolder folder;
        const QString stored = folder.scalar(QStringLiteral("SELECT senha FROM Usuarios"));
        for (const QString &typed : {QString(), QStringLiteral("admin"), stored})
            QVERIFY(!checkPassword(typed, stored).matches);
    }

    void schemaHasEveryColumn()
    {
        TestDataFolder folder;
        QSqlDatabase db = folder.database();
        QCOMPARE(columns(db, QStringLiteral("Consultas")),
                 (QStringList{"Numero", "Data", "Cod_med", "Cod_pac", "Prontuario", "Anamnese",
                              "Hora", "Pagamento", "Valor"}));
        QCOMPARE(columns(db, QStringLiteral("Usuarios")),
                 (QStringList{"cod", "nome", "senha", "nivel", "medico", "crm", "endereco",
                              "bairro", "cidade", "cep", "telefone", "email", "cpf", "rg"}));
        QCOMPARE(columns(db, QStringLiteral("Pacientes")),
                 (QStringList{"inscricao", "nome", "rua", "bairro", "cidade", "cep", "tel", "cpf",
                              "identidade", "mae", "pai", "plano", "nascimento"}));
        QCOMPARE(columns(db, QStringLiteral("Exames")),
                 (QStringList{"cod", "nome", "descricao", "arquivo", "cod_pront", "cod_paciente"}));
        QVERIFY(columns(db, QStringLiteral("clinica")).contains(QStringLiteral("complemento")));
    }

    void textComparesWithoutCaseAndKeysAreAssigned()
    {
        TestDataFolder folder;
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('Maria')"));
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('José')"));
        QCOMPARE(
            folder.scalar(QStringLiteral("SELECT inscricao FROM Pacientes WHERE nome = 'MARIA'")),
            QStringLiteral("1"));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT max(inscricao) FROM Pacientes")),
                 QStringLiteral("2"));
    }

    void refusesToOverwriteADatabase()
    {
        TestDataFolder folder;
        folder.exec(QStringLiteral("INSERT INTO Pacientes (nome) VALUES ('Maria')"));
        QVERIFY_THROWS_EXCEPTION(InOutError, createDataFolder(folder.path()));
        QCOMPARE(folder.scalar(QStringLiteral("SELECT count(*) FROM Pacientes")),
                 QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TestInstaller)
#include "test_installer.moc"
