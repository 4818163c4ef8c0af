/*
 * Drives the consultation report window with clicks and typed keys, then checks the warnings, the
 * SQL left in the data module's queries and the text and geometry of the laid-out reports. Before
 * each test a small database is seeded, the data module is built on it and published through Dm2,
 * and the window is created last; cleanup undoes this in reverse. A report made by the Gerar
 * button stays a child of the window, which is how the tests find it after the click. Most
 * expected names, times and totals follow from the four seeded consultations.
 */
#include "clock.h"
#include "consultation_report_window.h"
#include "consultations_by_date_report.h"
#include "consultations_by_professional_report.h"
#include "data_module.h"
#include "dataset.h"
#include "date_field.h"
#include "db_lookup_combo_box.h"
#include "memory_report_data.h"
#include "report_checks.h"
#include "report_fonts.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"
#include "single_windows.h"
#include "test_data_folder.h"
#include "test_globals.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

namespace {

// The two lines both report queries keep; tests append the WHERE and ORDER BY lines they expect.
// Adjacent literals join, so the list has two entries, not four. The inner joins drop a
// consultation whose patient or professional no longer exists.
const QStringList StartUpText{
    "SELECT Consultas.Numero, Consultas.Data, Consultas.Cod_med, Consultas.Cod_pac, "
    "Consultas.Hora, Usuarios.medico, Pacientes.nome",
    "FROM Usuarios INNER JOIN (Pacientes INNER JOIN Consultas ON "
    "Pacientes.inscricao=Consultas.Cod_pac) ON Usuarios.cod=Consultas.Cod_med"};

// Needs two-digit days and months; text that does not match gives an invalid QDate.
QDate day(const char *text)
{
    return QDate::fromString(text, "dd/MM/yyyy");
}

// Works on its own copy, so the caller's list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestConsultationReports : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_globals.emplace();
        // Freezes the clock, so that the print date in the report footers is 13/02/2016 on any day
        // the tests run.
        setClock([] { return QDateTime(QDate(2016, 2, 13), QTime(14, 5)); });
        m_folder = std::make_unique<TestDataFolder>();
        // The numbers after these inserts are the keys the rows get, and the consultations below
        // refer to them, so the order of inserts matters. Users start at 2 because the database
        // already holds one, listed as Administrador.
        addUser("dra.ana", "Dra. Ana Souza");                                     // 2
        addUser("dr.bruno", "Dr. Bruno Reis");                                    // 3
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Maria da Silva')"); // 1
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('José Souza')");     // 2
        m_folder->exec("INSERT INTO Pacientes (nome) VALUES ('Carla Dias')");     // 3
        // The last two arguments are professional and patient. On 31/08 the 10:15 row goes in
        // before the 08:30 one, so a report that merely followed insertion order would show it.
        addConsultation("2015-08-30", "09:00:00", 2, 1);
        addConsultation("2015-08-31", "10:15:00", 2, 2);
        addConsultation("2015-08-31", "08:30:00", 3, 1);
        addConsultation("2015-09-01", "11:00:00", 3, 3);
        // The window's professional list is already filled when startsWithNothingChosen reads it
        // without showing the window, so the module and the Dm2 pointer have to be ready before
        // the window is built.
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        m_form = std::make_unique<TForm21>();
        // Makes showSingleWindow bring up this very instance, which the tests that reopen the
        // window rely on.
        registerSingleWindow(SingleWindow::ConsultationReports, m_form.get());
    }
    // The window goes before the module whose queries it uses, and the module before the folder
    // that holds the database.
    void cleanup()
    {
        m_form.reset();
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    void startsWithNothingChosen()
    {
        QCOMPARE(m_form->windowTitle(), QString("Relatório de Consultas"));
        QCOMPARE(m_form->size(), QSize(455, 380));
        QCOMPARE(m_form->RadioGroup1->title(), QString("Selecione a organização do relatório:"));
        QCOMPARE(m_form->RadioGroup1Items->button(0)->text(), QString("Por Data"));
        QCOMPARE(m_form->RadioGroup1Items->button(1)->text(), QString("Por Profissional"));
        QCOMPARE(m_form->itemIndex(), -1);
        QCOMPARE(m_form->Label1->text(), QString("Profissional:"));
        QCOMPARE(m_form->Label2->text(), QString("Data Inicial:"));
        QCOMPARE(m_form->Label3->text(), QString("Data Final:"));
        QCOMPARE(m_form->Button1->text(), QString("Fechar"));
        QCOMPARE(m_form->Button2->text(), QString("Gerar"));
        // The window itself has not been shown, so isVisible would be false for every child.
        // isHidden tells whether the control was hidden on its own account.
        for (QWidget *hidden : hideable())
            QVERIFY(hidden->isHidden());
        for (DateField *date : {m_form->Data1, m_form->Data2}) {
            QCOMPARE(date->date(), QDate(2015, 8, 31));
            QCOMPARE(date->text(), QString("31/08/2015"));
        }
        QCOMPARE(professionals(),
                 (QStringList{"Administrador", "Dra. Ana Souza", "Dr. Bruno Reis"}));
        // Entry 0 is Administrador, so entry 1 is Dra. Ana with key 2. The key is held as item
        // data beside the displayed name.
        QCOMPARE(m_form->BuscaProf->itemData(1).toString(), QString("2"));
        // The list is filled but nothing is preselected; noProfessionalChosenWarns depends on
        // this.
        QCOMPARE(m_form->BuscaProf->currentIndex(), -1);
    }

    void radioGroupSwapsTheVisibleControls_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("byDate");
        QTest::newRow("Por Data") << 0 << true;
        QTest::newRow("Por Profissional") << 1 << false;
    }
    void radioGroupSwapsTheVisibleControls()
    {
        QFETCH(int, item);
        QFETCH(bool, byDate);

        choose(item);

        QCOMPARE(m_form->itemIndex(), item);
        // Compares "not hidden" with the wanted state: the professional's label and list show only
        // for item 1, the four date controls only for item 0.
        QCOMPARE(!m_form->Label1->isHidden(), !byDate);
        QCOMPARE(!m_form->BuscaProf->isHidden(), !byDate);
        for (QWidget *date :
             QList<QWidget *>{m_form->Label2, m_form->Label3, m_form->Data1, m_form->Data2})
            QCOMPARE(!date->isHidden(), byDate);
    }

    void switchingModesKeepsTheOtherValues()
    {
        showSingleWindow(SingleWindow::ConsultationReports);
        choose(0);
        // Both dates differ from the initial 31/08/2015, so a reset to the defaults would be
        // noticed.
        m_form->Data1->setDate(day("01/09/2015"));
        m_form->Data2->setDate(day("02/09/2015"));
        choose(1);
        chooseProfessional("Dr. Bruno Reis");

        // Two more switches, then a close and a reopen. None of them may clear the dates, the
        // professional or the chosen mode, which ends at 1.
        choose(0);
        choose(1);
        QTest::mouseClick(m_form->Button1, Qt::LeftButton);
        QVERIFY(!m_form->isVisible());
        showSingleWindow(SingleWindow::ConsultationReports);

        QCOMPARE(m_form->itemIndex(), 1);
        QCOMPARE(m_form->Data1->date(), day("01/09/2015"));
        QCOMPARE(m_form->Data2->date(), day("02/09/2015"));
        QCOMPARE(m_form->BuscaProf->currentText(), QString("Dr. Bruno Reis"));
        QCOMPARE(m_form->BuscaProf->keyValue(), QString("3"));
    }

    void gerarWithNothingChosenDoesNothing()
    {
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().shown().isEmpty());
        QVERIFY(m_form->findChildren<TForm23 *>().isEmpty());
        QVERIFY(m_form->findChildren<TForm22 *>().isEmpty());
        // mid(2) skips the two lines of StartUpText. What is left is the query's start-up
        // condition with its fixed dates, which shows that the click did not touch the query.
        QCOMPARE(Dm2->ADORelatData->sql().lines().mid(2),
                 (QStringList{"WHERE Consultas.Data Between '2015-01-01' And '2015-06-01'",
                              "ORDER BY Consultas.Data;"}));
    }

    void aWholeDateTypedOverTheFieldIsThatDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dd/mm/aaaa") << "15/03/2026" << QDate(2026, 3, 15);
        QTest::newRow("one-digit day and month") << "5/3/2026" << QDate(2026, 3, 5);
        QTest::newRow("29 February of a leap year") << "29/02/2024" << QDate(2024, 2, 29);
    }
    void aWholeDateTypedOverTheFieldIsThatDate()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        m_form->show();
        choose(0);
        QLineEdit *edit = m_form->Data1->lineEdit();
        edit->setFocus();

        // Selects the whole text, so the first typed character replaces the old date instead of
        // being inserted into it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);

        // The text stays as typed: "5/3/2026" is taken as 5 March but not rewritten as
        // "05/03/2026".
        QCOMPARE(m_form->Data1->text(), typed);
        QCOMPARE(m_form->Data1->date(), date);
    }

    void anImpossibleDateIsRefusedByName_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("31 February") << 1 << "31/02/2026"
                                     << "Data Inicial inválida: \"31/02/2026\". Digite uma data "
                                        "que exista, no formato dd/mm/aaaa.";
        // The order is strictly day then month: 10/13 is refused rather than read as 13 October.
        QTest::newRow("month 13") << 2 << "10/13/2026"
                                  << "Data Final inválida: \"10/13/2026\". Digite uma data que "
                                     "exista, no formato dd/mm/aaaa.";
        // A missing year is refused too, not filled in from the current date.
        QTest::newRow("no year") << 2 << "10/03"
                                 << "Data Final inválida: \"10/03\". Digite uma data que exista, "
                                    "no formato dd/mm/aaaa.";
    }
    void anImpossibleDateIsRefusedByName()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        choose(0);
        DateField *date = field == 1 ? m_form->Data1 : m_form->Data2;
        date->lineEdit()->selectAll();
        QTest::keyClicks(date->lineEdit(), typed);
        // Taken before the click, so the later comparison proves that the refusal comes before the
        // query is rewritten.
        const QStringList before = Dm2->ADORelatData->sql().lines();

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning), QStringList{message});
        // The refused text stays in the field, so the user can correct it instead of typing it all
        // again.
        QCOMPARE(date->text(), typed);
        QCOMPARE(Dm2->ADORelatData->sql().lines(), before);
        QVERIFY(m_form->findChildren<TForm23 *>().isEmpty());
    }

    void aDateCanBePickedFromACalendar()
    {
        // The button and the calendar are checked with isVisible, which is true only when the
        // parent window is shown as well.
        m_form->show();
        choose(0);
        QToolButton *button = m_form->Data2->calendarButton();
        QVERIFY(button->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);

        QCalendarWidget *calendar = m_form->Data2->calendar();
        QVERIFY(calendar->isVisible());
        // The calendar opens on the date the field already holds, here the initial one.
        QCOMPARE(calendar->selectedDate(), QDate(2015, 8, 31));
        calendar->setSelectedDate(QDate(2015, 9, 2));
        // The key goes to the item view inside the calendar, the part that has the keyboard while
        // a day is being picked. Return confirms the day, closes the calendar and puts the date
        // into the field.
        QTest::keyClick(calendar->findChild<QAbstractItemView *>(), Qt::Key_Return);
        QVERIFY(!calendar->isVisible());
        QCOMPARE(m_form->Data2->text(), QString("02/09/2015"));
        QCOMPARE(m_form->Data2->date(), QDate(2015, 9, 2));
    }

    void reversedDatesWarnAndQueryNothing()
    {
        choose(0);
        // One day the wrong way round, the smallest reversed range. Equal dates are valid, as the
        // first row of the by-date test shows.
        m_form->Data1->setDate(day("01/09/2015"));
        m_form->Data2->setDate(day("31/08/2015"));
        const QStringList before = Dm2->ADORelatData->sql().lines();

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning),
                 QStringList{"A data inicial não pode ser superior a data final"});
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
        QCOMPARE(Dm2->ADORelatData->sql().lines(), before);
        QVERIFY(m_form->findChildren<TForm23 *>().isEmpty());
    }

    void byDateListsTheRangeWithBothBounds_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("patients"); // in date order; "" for the empty detail
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QString>("total");
        QTest::newRow("equal dates") << "31/08/2015"
                                     << "31/08/2015" << QStringList{"José Souza", "Maria da Silva"}
                                     << QStringList{"31/08/2015", "31/08/2015"} << "2";
        QTest::newRow("both bounds")
            << "30/08/2015"
            << "01/09/2015"
            << QStringList{"Maria da Silva", "José Souza", "Maria da Silva", "Carla Dias"}
            << QStringList{"30/08/2015", "31/08/2015", "31/08/2015", "01/09/2015"} << "4";
        // An empty result still prints one detail with blank fields, hence one empty string in
        // each list, while the total is 0.
        QTest::newRow("no consultations")
            << "01/01/2016"
            << "31/01/2016" << QStringList{""} << QStringList{""} << "0";
    }
    void byDateListsTheRangeWithBothBounds()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, patients);
        QFETCH(QStringList, dates);
        QFETCH(QString, total);
        choose(0);
        m_form->Data1->setDate(day(qPrintable(from)));
        m_form->Data2->setDate(day(qPrintable(to)));

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error).isEmpty());
        // A preview is recorded by the class name of its dialog, so this also checks that it
        // opened exactly once.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        // The start-up condition with its literal dates has been replaced by named parameters, and
        // the time has joined the sort order.
        QCOMPARE(
            Dm2->ADORelatData->sql().lines(),
            (StartUpText + QStringList{"WHERE Consultas.Data Between :datainicial And :datafinal",
                                       "ORDER BY Consultas.Data, Consultas.Hora;"}));
        QCOMPARE(Dm2->ADORelatData->paramByName("datainicial").value,
                 QVariant(day(qPrintable(from))));
        QCOMPARE(Dm2->ADORelatData->paramByName("datafinal").value, QVariant(day(qPrintable(to))));
        const QList<TForm23 *> reports = m_form->findChildren<TForm23 *>();
        QCOMPARE(reports.size(), 1);

        const ReportDocument document = layoutReport(*reports.first()->QuickRep1);

        QCOMPARE(document.pages.size(), 1);
        QCOMPARE(textsOf(document, "QRDBText1"), dates);
        // Compared without regard to order, because the expected names are not listed by time: on
        // 31/08 Maria at 08:30 prints before José at 10:15. The order itself is checked in
        // consultationsOfOneDayPrintInTimeOrder.
        QCOMPARE(sorted(textsOf(document, "QRDBText2")), sorted(patients));
        // The caption prints once per detail, so its count is the number of details, including the
        // single blank one of an empty range.
        QCOMPARE(textsOf(document, "QRLabel2").size(), patients.size());
        QCOMPARE(textsOf(document, "QRLabel5"), QStringList{"Total de atendimentos:"});
        QCOMPARE(textsOf(document, "QRSysData3"), QStringList{total});
        QCOMPARE(textsOf(document, "QRSysData2"), QStringList{"13/02/2016"});
        QCOMPARE(textsOf(document, "QRSysData1"), QStringList{"1"});
    }

    void timesPrintAsHoursAndMinutes()
    {
        choose(0);
        // Only the 09:00 consultation falls on this day, so each element occurs once. It is stored
        // as "09:00:00" and must print without the seconds.
        m_form->Data1->setDate(day("30/08/2015"));
        m_form->Data2->setDate(day("30/08/2015"));
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        const ReportDocument document =
            layoutReport(*m_form->findChildren<TForm23 *>().first()->QuickRep1);

        QCOMPARE(textsOf(document, "QRDBText4"), QStringList{"09:00"});
        QCOMPARE(textsOf(document, "QRDBText3"), QStringList{"Dra. Ana Souza"});
    }

    void consultationsOfOneDayPrintInTimeOrder_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("times");
        // Every consultation of 31/08: the seeded 08:30 and 10:15 together with the 10:00, 14:30
        // and 15:00 added by the test.
        QTest::newRow("by date") << 0 << QStringList{"08:30", "10:00", "10:15", "14:30", "15:00"};
        // This mode ignores the dates, so Dra. Ana's 09:00 of 30/08 comes first. The 08:30 and
        // 10:00 belong to Dr. Bruno and are left out.
        QTest::newRow("by professional") << 1 << QStringList{"09:00", "10:15", "14:30", "15:00"};
    }
    void consultationsOfOneDayPrintInTimeOrder()
    {
        QFETCH(int, item);
        QFETCH(QStringList, times);
        addConsultation("2015-08-31", "15:00:00", 2, 1);
        addConsultation("2015-08-31", "10:00:00", 3, 2);
        addConsultation("2015-08-31", "14:30:00", 2, 3);
        choose(item);
        // Fills in the inputs of both modes, so that one body serves both rows; the mode decides
        // which of them are used.
        m_form->Data1->setDate(day("31/08/2015"));
        m_form->Data2->setDate(day("31/08/2015"));
        chooseProfessional("Dra. Ana Souza");

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        // Searching for the report component instead of its form finds either kind of report.
        const QList<TQuickRep *> reports = m_form->findChildren<TQuickRep *>();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(textsOf(layoutReport(*reports.first()), "QRDBText4"), times);
    }

    void theByDateReportPrintsTheRowsItIsGiven()
    {
        // The report takes its rows from memory here, without the window or a query. The column
        // names must be those the report's fields ask for, and the rows are declared first so that
        // they outlive the report.
        MemoryReportData rows({"Data", "Hora", "medico", "nome"},
                              {{QDate(2015, 8, 31), "09:05:00", "Dra. Ana Souza", "Maria"},
                               {QDate(2015, 9, 1), "14:30:00", "Dr. Carlos Lima", "João"}});
        TForm23 report(rows);

        const ReportDocument document = layoutReport(*report.QuickRep1);

        QCOMPARE(textsOf(document, "QRDBText1"), (QStringList{"31/08/2015", "01/09/2015"}));
        QCOMPARE(textsOf(document, "QRDBText4"), (QStringList{"09:05", "14:30"}));
        QCOMPARE(textsOf(document, "QRDBText3"),
                 (QStringList{"Dra. Ana Souza", "Dr. Carlos Lima"}));
        QCOMPARE(textsOf(document, "QRDBText2"), (QStringList{"Maria", "João"}));
        QCOMPARE(textsOf(document, "QRSysData3"), QStringList{"2"});
    }

    void aLongProfessionalNameWrapsWithinTheBand_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("patient"); // the element of the patient's name, under it
        QTest::newRow("by date") << 0 << "QRDBText2";
        QTest::newRow("by professional") << 1 << "QRDBText3";
    }
    void aLongProfessionalNameWrapsWithinTheBand()
    {
        QFETCH(int, item);
        QFETCH(QString, patient);
        const QString longName = "Dra. Maria Aparecida dos Santos Oliveira Ferreira da Conceição";
        // The name is pasted into the SQL text, so it must not contain a single quote.
        m_folder->exec(QString("UPDATE Usuarios SET medico = '%1' WHERE cod = 2").arg(longName));
        // The query was opened before the update. It is run again so that the list offers the new
        // name; otherwise chooseProfessional would not find it.
        Dm2->ADOEditUsuarios->close();
        Dm2->ADOEditUsuarios->open();
        choose(item);
        m_form->Data1->setDate(day("30/08/2015"));
        m_form->Data2->setDate(day("30/08/2015"));
        chooseProfessional(longName);

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        const QList<TQuickRep *> reports = m_form->findChildren<TQuickRep *>();
        QCOMPARE(reports.size(), 1);
        const ReportPage page = layoutReport(*reports.first()).pages.first();
        // The two reports use the element names differently: the professional is QRDBText3 by date
        // but QRDBText2 by professional, and the patient is the other one.
        const ReportItem name = itemOf(page, item == 0 ? "QRDBText3" : "QRDBText2");
        QCOMPARE(name.lines.size(), 2);
        // Joining the lines with a space gives back the full name, so the break falls between
        // words and nothing is cut off.
        QCOMPARE(name.lines.join(' '), longName);
        // The name must wrap at its normal size and not be shrunk to fit.
        QCOMPARE(name.font.pointSizeF(), 10.0);
        QVERIFY(name.rect.right() <= 200.0 + MmTolerance);
        // The line under it moves down by the second line, and stays within its band.
        const ReportItem under = itemOf(page, patient);
        QVERIFY(under.rect.top() > name.rect.bottom());
        QVERIFY(under.rect.bottom() <= bandOf(page, "DetailBand1").rect.bottom());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");
        exportPdf(*reports.first(), pdf);
        // simplified turns the line break and any run of blanks into single spaces, so the wrapped
        // name can be found as one string.
        QVERIFY(pdfText(pdf).simplified().contains(longName));
        // The item number in the name keeps the PDFs of the two rows apart.
        keepForChecks(pdf, QString("consultas-profissional-longo-%1").arg(item), {longName});
    }

    void byProfessionalListsTheirConsultations()
    {
        choose(1);
        chooseProfessional("Dr. Bruno Reis");

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        QCOMPARE(Dm2->ADORelatCProf->sql().lines(),
                 (StartUpText + QStringList{"WHERE Consultas.Cod_med= :prof",
                                            "ORDER BY Consultas.Data, Consultas.Hora;"}));
        // The parameter is the key kept in the list, passed as text and not as a number.
        QCOMPARE(Dm2->ADORelatCProf->paramByName("prof").value, QVariant(QString("3")));
        const QList<TForm22 *> reports = m_form->findChildren<TForm22 *>();
        QCOMPARE(reports.size(), 1);
        const ReportDocument document = layoutReport(*reports.first()->QuickRep1);
        // No dates were chosen, and both of Dr. Bruno's consultations are listed although they
        // fall on different days.
        QCOMPARE(textsOf(document, "QRDBText1"), (QStringList{"31/08/2015", "01/09/2015"}));
        QCOMPARE(textsOf(document, "QRDBText4"), (QStringList{"08:30", "11:00"}));
        QCOMPARE(textsOf(document, "QRDBText2"), QStringList(2, "Dr. Bruno Reis"));
        QCOMPARE(textsOf(document, "QRDBText3"), (QStringList{"Maria da Silva", "Carla Dias"}));
        // In this report QRSysData2 is the total and QRSysData3 the print date, the reverse of the
        // by-date report.
        QCOMPARE(textsOf(document, "QRSysData2"), QStringList{"2"});
    }

    void professionalWithoutConsultationsPrintsOneEmptyDetail()
    {
        choose(1);
        chooseProfessional("Administrador");

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        const ReportDocument document =
            layoutReport(*m_form->findChildren<TForm22 *>().first()->QuickRep1);
        QCOMPARE(document.pages.size(), 1);
        // The captions of the blank detail still print, but it is not counted: the total stays 0.
        QCOMPARE(textsOf(document, "QRDBText3"), QStringList{""});
        QCOMPARE(textsOf(document, "QRLabel4"), QStringList{"Paciente:"});
        QCOMPARE(textsOf(document, "QRSysData2"), QStringList{"0"});
    }

    void noProfessionalChosenWarns()
    {
        choose(1);
        const QStringList before = Dm2->ADORelatCProf->sql().lines();

        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning),
                 QStringList{"Selecione um profissional."});
        // The missing choice is caught before the query is touched, so neither an error nor a
        // preview may follow the warning.
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error).isEmpty());
        QVERIFY(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).isEmpty());
        QCOMPARE(Dm2->ADORelatCProf->sql().lines(), before);
    }

    void deletedPatientsConsultationsAreLeftOut()
    {
        // Removes Maria, who has two of the four consultations, one with each professional. The
        // inner join then leaves two rows by date and one for Dr. Bruno, and the printed totals
        // must follow the rows.
        m_folder->exec("DELETE FROM Pacientes WHERE inscricao = 1");
        choose(0);
        m_form->Data1->setDate(day("01/01/2015"));
        m_form->Data2->setDate(day("31/12/2015"));
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        choose(1);
        chooseProfessional("Dr. Bruno Reis");
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        const ReportDocument byDate =
            layoutReport(*m_form->findChildren<TForm23 *>().first()->QuickRep1);
        QCOMPARE(textsOf(byDate, "QRDBText2"), (QStringList{"José Souza", "Carla Dias"}));
        QCOMPARE(textsOf(byDate, "QRSysData3"), QStringList{"2"});
        const ReportDocument byProfessional =
            layoutReport(*m_form->findChildren<TForm22 *>().first()->QuickRep1);
        QCOMPARE(textsOf(byProfessional, "QRDBText3"), QStringList{"Carla Dias"});
        QCOMPARE(textsOf(byProfessional, "QRSysData2"), QStringList{"1"});
    }

    void eachGerarPreviewsANewInstance()
    {
        choose(0);
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);

        // The first report is not reused or removed by the second click; both remain children of
        // the window. Tests that take first() therefore rely on having clicked just once.
        QCOMPARE(m_form->findChildren<TForm23 *>().size(), 2);
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).size(), 2);
    }

    void professionalListOffersEveryUserWhenShown()
    {
        // The user editor narrows the shared user query to the user it opens.
        Dataset *users = Dm2->ADOEditUsuarios;
        users->sql().clear();
        users->sql() << "select * from Usuarios where cod = 3";
        users->open();
        QCOMPARE(professionals(), QStringList{"Dr. Bruno Reis"});
        // Goes straight into the database, so she can appear in the list only if showing the
        // window runs the query again.
        addUser("dra.carla", "Dra. Carla Mendes");

        showSingleWindow(SingleWindow::ConsultationReports);

        QCOMPARE(users->sql().lines(), QStringList{"select * from Usuarios"});
        QCOMPARE(professionals(), (QStringList{"Administrador", "Dra. Ana Souza", "Dr. Bruno Reis",
                                               "Dra. Carla Mendes"}));
        QVERIFY(m_globals->dialogs().shown().isEmpty());
    }

    // The counterpart of the previous test: while the shared user query is in edit or insert
    // state, showing the window must not rerun it, since that would throw away what has been
    // typed.
    void userBeingEditedIsLeftAlone_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("editing") << false;
        QTest::newRow("inserting") << true;
    }
    void userBeingEditedIsLeftAlone()
    {
        QFETCH(bool, inserting);
        Dataset *users = Dm2->ADOEditUsuarios;
        users->sql().clear();
        users->sql() << "select * from Usuarios where cod = 2";
        users->open();
        if (inserting)
            users->insert();
        else
            users->edit();
        // The value is set but not posted, so it exists only in the pending edit.
        users->fieldByName("medico").setAsString("Dra. Ana S. Souza");

        showSingleWindow(SingleWindow::ConsultationReports);

        QCOMPARE(users->state(), inserting ? DatasetState::Insert : DatasetState::Edit);
        QCOMPARE(users->fieldByName("medico").asString(), QString("Dra. Ana S. Souza"));
        QCOMPARE(users->sql().lines(), QStringList{"select * from Usuarios where cod = 2"});
    }

    void elementsStandAtTheirPlaces_data()
    {
        QTest::addColumn<int>("item"); // 0: by date, 1: by professional
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("band");
        // Millimetres: left is counted from the 10 mm margin, top from the upper edge of the
        // element's band.
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        const QFont plain = arialFont(10);
        const QFont bold = arialFont(10, true);
        // Streams the first two columns and returns the row, so each call below has to supply the
        // other five in column order, with the double and QFont types declared above.
        auto row = [](int item, const char *element) -> QTestData & {
            return QTest::addRow("%s %s", item == 0 ? "date" : "professional", element)
                   << item << QString(element);
        };
        row(0, "QRLabel1") << "TitleBand1" << 40.2 << 2.9 << arialFont(14, true)
                           << "Relatório de Consultas Realizadas - Por data";
        row(0, "QRLabel2") << "DetailBand1" << 10.6 << 6.3 << bold << "Data:";
        row(0, "QRDBText1") << "DetailBand1" << 20.6 << 6.3 << bold << "30/08/2015";
        row(0, "QRLabel4") << "DetailBand1" << 93.1 << 6.3 << plain << "Profissional:";
        row(0, "QRDBText3") << "DetailBand1" << 113.8 << 6.3 << plain << "Dra. Ana Souza";
        row(0, "QRLabel6") << "DetailBand1" << 10.6 << 19.1 << plain << "Hora:";
        row(0, "QRDBText4") << "DetailBand1" << 20.6 << 19.1 << plain << "09:00";
        row(0, "QRLabel3") << "DetailBand1" << 93.1 << 21.2 << plain << "Paciente:";
        row(0, "QRDBText2") << "DetailBand1" << 109.5 << 21.2 << plain << "Maria da Silva";
        row(0, "QRLabel5") << "SummaryBand1" << 10.6 << 4.5 << bold << "Total de atendimentos:";
        row(0, "QRSysData3") << "SummaryBand1" << 52.9 << 4.5 << bold << "1";
        row(0, "QRSysData2") << "PageFooterBand1" << 2.1 << 4.2 << plain << "13/02/2016";
        row(0, "QRSysData1") << "PageFooterBand1" << 175.7 << 4.2 << plain << "1";
        row(1, "QRLabel1") << "TitleBand1" << 31.8 << 2.9 << arialFont(14, true)
                           << "Relatório de Consultas Realizadas - Por profissional";
        row(1, "QRLabel2") << "DetailBand1" << 4.2 << 4.2 << plain << "Data:";
        // Two details print for Dra. Ana in this mode. The expected values are those of the
        // earlier one, 30/08 at 09:00.
        row(1, "QRDBText1") << "DetailBand1" << 14.3 << 4.2 << plain << "30/08/2015";
        row(1, "QRLabel6") << "DetailBand1" << 44.7 << 4.2 << plain << "Hora:";
        row(1, "QRDBText4") << "DetailBand1" << 54.8 << 4.2 << plain << "09:00";
        row(1, "QRLabel3") << "DetailBand1" << 99.5 << 4.2 << plain << "Profissional:";
        row(1, "QRDBText2") << "DetailBand1" << 126.5 << 4.2 << plain << "Dra. Ana Souza";
        row(1, "QRLabel4") << "DetailBand1" << 4.2 << 14.8 << plain << "Paciente:";
        row(1, "QRDBText3") << "DetailBand1" << 20.6 << 14.8 << plain << "Maria da Silva";
        row(1, "QRLabel5") << "SummaryBand1" << 4.2 << 4.5 << bold << "Total de atendimentos:";
        // The total is 2 although the test sets both dates to 30/08, because the dates do not
        // narrow this report.
        row(1, "QRSysData2") << "SummaryBand1" << 50.8 << 4.5 << bold << "2";
        row(1, "QRSysData3") << "PageFooterBand1" << 4.2 << 4.2 << plain << "13/02/2016";
        row(1, "QRSysData1") << "PageFooterBand1" << 173.6 << 4.2 << plain << "1";
    }
    void elementsStandAtTheirPlaces()
    {
        QFETCH(int, item);
        QFETCH(QString, element);
        QFETCH(QString, band);
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(QFont, font);
        QFETCH(QString, text);
        choose(item);
        m_form->Data1->setDate(day("30/08/2015"));
        m_form->Data2->setDate(day("30/08/2015"));
        chooseProfessional("Dra. Ana Souza");
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        TQuickRep *report = item == 0 ? m_form->findChildren<TForm23 *>().first()->QuickRep1
                                      : m_form->findChildren<TForm22 *>().first()->QuickRep1;

        const ReportDocument document = layoutReport(*report);

        const ReportPage &page = document.pages.first();
        // One consultation on 30/08/2015, two of Dra. Ana's.
        const QStringList bands =
            QStringList{"PageHeaderBand1", "TitleBand1", "ColumnHeaderBand1"} +
            QStringList(item == 0 ? 1 : 2, "DetailBand1") +
            QStringList{"SummaryBand1", "PageFooterBand1"};
        // Compares names and order at once, so an extra, missing or misplaced band fails.
        QCOMPARE(bandNames(page), bands);
        for (const PlacedBand &placed : page.bands) {
            // Every band is 10.6 mm high except the detail, which is 31.8 by date and 24.1 by
            // professional. The lowest detail element by date ends at 21.2 + 4.5 = 25.7 mm, inside
            // its band.
            const double height = placed.name != "DetailBand1" ? 10.6 : item == 0 ? 31.8 : 24.1;
            QVERIFY2(nearMm(placed.rect.height(), height), qPrintable(placed.name));
        }
        const ReportItem printed = itemOf(page, element);
        QCOMPARE(printed.band, band);
        QCOMPARE(printed.text(), text);
        // For example, QRDBText1 by date is expected at 10.0 + 20.6 = 30.6 mm from the left edge
        // of the page.
        QVERIFY(nearMm(printed.rect.left(), 10.0 + left));
        QVERIFY(nearMm(printed.rect.top(), bandOf(page, band).rect.top() + top));
        // The 14-point title is the one taller element; the 10-point ones are 4.5 mm high.
        QVERIFY(nearMm(printed.rect.height(), element == "QRLabel1" ? 6.1 : 4.5));
        // Only family, size and weight are compared, so fonts that differ in some other attribute
        // still pass.
        QCOMPARE(printed.font.family(), font.family());
        QCOMPARE(printed.font.pointSizeF(), font.pointSizeF());
        QCOMPARE(printed.font.bold(), font.bold());
        QVERIFY(!printed.clip);
    }

    void byDateReportReadsBackAsPdf()
    {
        choose(0);
        m_form->Data1->setDate(day("30/08/2015"));
        m_form->Data2->setDate(day("01/09/2015"));
        QTest::mouseClick(m_form->Button2, Qt::LeftButton);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("consultas.pdf");

        exportPdf(*m_form->findChildren<TForm23 *>().first()->QuickRep1, pdf);

        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("Relatório de Consultas Realizadas - Por data"), qPrintable(text));
        // The gap between the two columns may come out as any run of blanks or line breaks, so the
        // pattern fixes only the order of the texts.
        QVERIFY(
            text.contains(QRegularExpression("Data: 30/08/2015\\s+Profissional: Dra. Ana Souza")));
        QVERIFY(text.contains(QRegularExpression("Hora: 11:00\\s+Paciente: Carla Dias")));
        QVERIFY(text.contains(QRegularExpression("Total de atendimentos:\\s+4")));
        // The print date and the page number must be the last thing in the extracted text.
        QVERIFY(text.contains(QRegularExpression("13/02/2016\\s+1\\s*$")));
        QVERIFY(!text.contains("11:00:00"));
    }

private:
    // Binds the login and name, so accents and quotes need no escaping. A failed insert stops the
    // whole run with qFatal, because every later expectation would rest on incomplete data.
    void addUser(const QString &login, const QString &name)
    {
        QSqlQuery query(m_folder->database());
        query.prepare("INSERT INTO Usuarios (nome, medico, senha, nivel) VALUES (?, ?, 'x', 2)");
        query.addBindValue(login);
        query.addBindValue(name);
        if (!query.exec())
            qFatal("cannot add a user");
    }

    // Date and time are stored as text, year first and with seconds, which is why the reports have
    // to reformat both.
    void addConsultation(const QString &date, const QString &time, int professional, int patient)
    {
        QSqlQuery query(m_folder->database());
        query.prepare("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac) VALUES (?, ?, ?, ?)");
        query.addBindValue(date);
        query.addBindValue(time);
        query.addBindValue(professional);
        query.addBindValue(patient);
        if (!query.exec())
            qFatal("cannot add a consultation");
    }

    // click sends the same signals as a user's click and works even while the window is not shown.
    void choose(int item) { m_form->RadioGroup1Items->button(item)->click(); }

    // The name must match an entry in full, accents included. Call it only once the list holds
    // that name.
    void chooseProfessional(const QString &name)
    {
        const int index = m_form->BuscaProf->findText(name);
        QVERIFY(index >= 0);
        m_form->BuscaProf->setCurrentIndex(index);
    }

    QStringList professionals() const
    {
        QStringList names;
        for (int i = 0; i < m_form->BuscaProf->count(); ++i)
            names.append(m_form->BuscaProf->itemText(i));
        return names;
    }

    QList<QWidget *> hideable() const
    {
        return {m_form->Label1, m_form->BuscaProf, m_form->Label2,
                m_form->Data1,  m_form->Label3,    m_form->Data2};
    }

    // Each member relies on those above it. Destruction runs from the last to the first, the same
    // order cleanup uses.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    std::unique_ptr<TForm21> m_form;
};

// The tests create widgets, so a full QApplication is started, unlike a test that needs only a
// core application.
QTEST_MAIN(TestConsultationReports)
#include "test_consultation_reports.moc"
