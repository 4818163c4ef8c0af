// The documents a consultation prints for its patient: the prescription's date, place and
// signature, the professional's council, and what is kept of every document printed.

#include "backup_job.h"
#include "clinic_document_report.h"
#include "clock.h"
#include "connection.h"
#include "consultation_window.h"
#include "current_patient.h"
#include "data_folder_setup.h"
#include "data_module.h"
#include "dataset.h"
#include "db_combo_box.h"
#include "db_memo.h"
#include "document_texts.h"
#include "document_window.h"
#include "kept_documents_panel.h"
#include "prescription_print.h"
#include "prescription_report.h"
#include "records_viewer.h"
#include "report_checks.h"
#include "report_layout.h"
#include "report_painter.h"
#include "report_template.h"
#include "restore_window.h"
#include "server_setup.h"
#include "session.h"
#include "single_windows.h"
#include "special_control_report.h"
#include "sqlite_fixtures.h"
#include "test_data_folder.h"
#include "test_globals.h"
#include "test_server.h"
#include "text_models.h"
#include "text_models_window.h"
#include "user_editor.h"
#include "written_date.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <memory>
#include <optional>

using namespace clinora;

namespace {
// The refusal expected word for word by two rows further down. The name inside it is that of the
// professional inserted by init, so changing that row means changing this text too.
const QString NoCouncil = "Não é possível imprimir: Bruno Lima não tem número de conselho "
                          "cadastrado. Preencha o campo \"N. Conselho (CRM):\", com o conselho e "
                          "a UF, no cadastro de usuários.";
} // namespace

// Exercises the printed documents end to end: a consultation is typed and saved in the real
// window, printed through its buttons or menu, and the report left behind is measured, exported to
// PDF and compared with the row stored in Documentos. Qt Test runs init before and cleanup after
// each test and each data row, so no test sees another's database. Dialogs are not answered by a
// person: ScriptedDialogs records them and runs the handlers a test installs beforehand, which is
// why handlers and answers are set up before the click that opens the dialog.
class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    // Builds the world the tests share. The rows go in before the data module is created, because
    // its clinic dataset keeps what it read until it is closed and opened again, as the reprint
    // test has to do.
    void init()
    {
        m_globals.emplace();
        // A fixed clock makes the expected texts constant: 4 January 2027 is the date printed on
        // documents, and 09:30 is the time the attendance declaration later proposes as its start.
        setClock([] { return QDateTime(QDate(2027, 1, 4), QTime(9, 30)); });
        m_folder = std::make_unique<TestDataFolder>();
        m_folder->exec("INSERT INTO clinica (nome, endereco, cidade, telefone, complemento) "
                       "VALUES ('Clínica Bem Estar', 'Rua das Flores, 10', 'São Paulo', "
                       "'(11) 3232-1010', 'Sala 5')");
        // The tests rely on this user receiving cod 2: the session below, the kept documents and
        // the user editor all refer to it by that number. The next user inserted gets 3.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico, crm, conselho, uf) VALUES "
                       "('dr.bruno', 1, 'Bruno Lima', '123456', 'CRM', 'SP')");
        m_folder->exec("INSERT INTO Pacientes (inscricao, nome) VALUES (7, 'Maria da Silva')");
        // The session belongs to the user just inserted, so consultations saved through the window
        // are his and their documents are kept with cod_med 2.
        Session() = {2, "dr.bruno", true};
        QImage logo(40, 30, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(m_folder->file("logo.png")));
        // The logo is found through this file, which holds the picture's full path followed by a
        // line break. Tests can therefore change the printed logo by overwriting logo.png alone.
        m_folder->writeFile("logo.cfg", m_folder->file("logo.png").toUtf8() + "\r\n");
        // m_dm owns the module and Dm2 is a plain global pointer to it. A test that destroys and
        // rebuilds the module must set Dm2 again before it opens a window or prints.
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
    }
    // Undoes init in reverse: the module goes first because it works on the folder's database,
    // then the folder, and the globals last.
    void cleanup()
    {
        m_dm.reset();
        m_folder.reset();
        m_globals.reset();
    }

    // The edge cases are the first day of the month, written with the ordinal "1º", the tenth,
    // which begins with the same digit but stays a plain "10", and a null date, which gives an
    // empty text instead of an invalid one.
    void datesAreWrittenOut_data()
    {
        // The column names and types must match the QFETCH lines of the test function, since Qt
        // looks them up by name at run time and stops the test on a mismatch.
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("written");
        QTest::newRow("january") << QDate(2027, 1, 4) << "4 de janeiro de 2027";
        QTest::newRow("first of march") << QDate(2027, 3, 1) << "1º de março de 2027";
        QTest::newRow("december") << QDate(2026, 12, 31) << "31 de dezembro de 2026";
        QTest::newRow("tenth") << QDate(2027, 6, 10) << "10 de junho de 2027";
        QTest::newRow("none") << QDate() << "";
    }
    void datesAreWrittenOut()
    {
        QFETCH(QDate, date);
        QFETCH(QString, written);
        QCOMPARE(writtenDate(date), written);
    }

    // The number decides whether anything is printed: without it the result is empty even when
    // kind and state are known. Without a kind the state is dropped as well, so "", "SP", "123456"
    // gives "123456" and not "SP 123456". Without a state the hyphen disappears, and blanks around
    // the number are trimmed.
    void placesAndCouncilsAreNamed_data()
    {
        QTest::addColumn<QStringList>("council"); // kind, state, number
        QTest::addColumn<QString>("named");
        QTest::newRow("with state") << QStringList{"CRM", "SP", "123456"} << "CRM-SP 123456";
        QTest::newRow("dentist") << QStringList{"CRO", "RJ", " 9876 "} << "CRO-RJ 9876";
        QTest::newRow("no state") << QStringList{"CRP", "", "06/1234"} << "CRP 06/1234";
        QTest::newRow("registered before the council was kept")
            << QStringList{"", "SP", "123456"} << "123456";
        QTest::newRow("no number") << QStringList{"CRM", "SP", ""} << "";
    }
    void placesAndCouncilsAreNamed()
    {
        QFETCH(QStringList, council);
        QFETCH(QString, named);
        // The list is passed by position, so its order of kind, state and number has to follow the
        // parameters.
        QCOMPARE(councilRegistration(council[0], council[1], council[2]), named);
        // These two checks do not depend on the row and simply repeat with each one. The place is
        // trimmed, and an empty place takes its comma with it, leaving the date alone.
        QCOMPARE(placeAndDate(" Campinas ", QDate(2027, 3, 1)),
                 QString("Campinas, 1º de março de 2027"));
        QCOMPARE(placeAndDate("", QDate(2027, 3, 1)), QString("1º de março de 2027"));
    }

    // Follows one prescription from the keyboard to the PDF. Positions are checked on the laid-out
    // report, where boxes can be measured, and wording and reading order on the exported file.
    void prescriptionIsDatedAndSigned()
    {
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg");
        // Saves the consultation before it is printed: the document kept afterwards refers to the
        // saved consultation by its number.
        window.ToolButton1->click();

        window.ToolButton4->click();

        // The preview is recorded by its class name, namespace included. Comparing the whole list
        // also proves that no other modal window came up on the way.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        // The report is a child of the consultation window and outlives the preview, so it can
        // still be found and laid out again here.
        TForm18 *report = window.findChild<TForm18 *>();
        QVERIFY(report);
        const ReportDocument document = layoutReport(*report->QuickRep1);
        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        const PlacedBand block = bandOf(page, "SummaryBand1");
        const PlacedBand footer = bandOf(page, "PageFooterBand1");
        // Under the text and above the footer, which stays at the foot of the page.
        QVERIFY(block.rect.top() >= bandOf(page, "QRSubDetail1").rect.bottom() - MmTolerance);
        QVERIFY(block.rect.bottom() <= footer.rect.top() + MmTolerance);
        // Measures are in millimetres from the top left of an A4 page, 210 by 297. With 10 mm left
        // free at the bottom the usable area ends at 287, so a footer 18.3 mm tall has to start at
        // 268.7.
        QVERIFY(nearMm(footer.rect.top(), 287.0 - 18.3));

        const ReportItem place = itemOf(page, "QRDBTextLocalData");
        QCOMPARE(place.text(), QString("São Paulo, 4 de janeiro de 2027"));
        // Place and date are aligned to the right: their box ends at 200, which is 10 mm from the
        // edge of a page 210 wide.
        QVERIFY(nearMm(place.rect.right(), 200.0));
        const ReportItem line = itemOf(page, "QRLabelAssinatura");
        const ReportItem name = itemOf(page, "QRDBTextMedico");
        const ReportItem council = itemOf(page, "QRDBTextConselho");
        QCOMPARE(line.text(), QString(45, '_'));
        QCOMPARE(name.text(), QString("Bruno Lima"));
        QCOMPARE(council.text(), QString("CRM-SP 123456"));
        // The line to sign on, the name under it and the council under the name, all centred.
        QVERIFY(place.rect.bottom() < line.rect.top());
        QVERIFY(line.rect.bottom() <= name.rect.top() + MmTolerance);
        QVERIFY(name.rect.bottom() <= council.rect.top() + MmTolerance);
        // Half of 210 is 105, so equal centres here mean that the three items are centred on the
        // page and not merely under one another.
        for (const ReportItem &item : {line, name, council})
            QVERIFY(nearMm(item.rect.center().x(), 105.0, 0.05));

        // The folder is deleted with its contents when the function ends, so the PDF has to be
        // read and handed to keepForChecks before that.
        QTemporaryDir dir;
        const QString pdf = dir.filePath("receita.pdf");
        QVERIFY(exportPdf(*report->QuickRep1, pdf));
        const QString text = pdfText(pdf);
        for (const QString &value :
             {QString("São Paulo, 4 de janeiro de 2027"), QString("Bruno Lima"),
              QString("CRM-SP 123456"), QString(45, '_'), QString("Dipirona 500 mg")})
            QVERIFY2(text.contains(value), qPrintable(value));
        // Read in the order of the page: text, place and date, line, name, council, footer.
        QVERIFY(text.indexOf("Dipirona") < text.indexOf("São Paulo, 4"));
        QVERIFY(text.indexOf("São Paulo, 4") < text.indexOf(QString(45, '_')));
        QVERIFY(text.indexOf(QString(45, '_')) < text.indexOf("Bruno Lima"));
        QVERIFY(text.indexOf("Bruno Lima") < text.indexOf("CRM-SP 123456"));
        QVERIFY(text.indexOf("CRM-SP 123456") < text.indexOf("Rua das Flores"));
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, "receita-assinada",
                      {"São Paulo, 4 de janeiro de 2027", "Bruno Lima", "CRM-SP 123456"});
    }

    // The consultation belongs to user 3 and to 1 March 2026, while the session is user 2 and the
    // clock says 4 January 2027. A report that took either from the session or the clock would
    // show the wrong signature or the wrong date.
    void theConsultationsDateAndProfessionalSign()
    {
        // Printed again later, by another user: the consultation's own date and professional.
        m_folder->exec("INSERT INTO Usuarios (nome, nivel, medico, crm, conselho, uf) VALUES "
                       "('dra.ana', 1, 'Ana Souza', '4321', 'CRO', 'MG')");
        // Cod_med 3 is the user inserted just above. This is the first consultation of a fresh
        // database, hence the number 1 passed to printed.
        m_folder->exec("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) VALUES "
                       "('2026-03-01', '08:00:00', 3, 7, 'Flúor')");
        TForm18 *report = printed(1);
        QVERIFY(report);
        const ReportPage page = layoutReport(*report->QuickRep1).pages.first();
        QCOMPARE(itemOf(page, "QRDBTextLocalData").text(),
                 QString("São Paulo, 1º de março de 2026"));
        QCOMPARE(itemOf(page, "QRDBTextMedico").text(), QString("Ana Souza"));
        QCOMPARE(itemOf(page, "QRDBTextConselho").text(), QString("CRO-MG 4321"));
    }

    // Each change is a piece of SQL put after SET in the update, so a row can empty whichever
    // column it likes. A number made of blanks counts as no number. The message about the missing
    // name cannot quote the professional, so it speaks of the consultation's professional instead.
    void aProfessionalWhoCannotSignIsTold_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("no council number") << "crm = NULL" << NoCouncil;
        QTest::newRow("a blank council number") << "crm = '  '" << NoCouncil;
        QTest::newRow("no name")
            << "medico = ''"
            << "Não é possível imprimir: o profissional desta consulta não tem o nome completo "
               "cadastrado. Preencha o campo \"NOME:\" no cadastro de usuários.";
    }
    // A refusal has to leave no trace: one warning, no preview, no report object under the window
    // and no row in Documentos. The last matters because a kept document stands for one that was
    // printed.
    void aProfessionalWhoCannotSignIsTold()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        m_folder->exec("UPDATE Usuarios SET " + change + " WHERE nome = 'dr.bruno'");
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg");
        window.ToolButton1->click();

        window.ToolButton4->click();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Warning), QStringList{message});
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal), QStringList());
        QVERIFY(!window.findChild<TForm18 *>());
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Documentos"), QString("0"));
    }

    // The texts are produced while the table is being filled, and the test function only compares
    // them. The braces hold days, hours and the starting date.
    void documentTextsFollowTheStandardForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QDate day(2027, 1, 4);
        QTest::newRow("days off")
            << certificateText("Maria da Silva", {3, 0, day}, "", false)
            << "Atesto, para os devidos fins, que Maria da Silva esteve sob meus cuidados "
               "profissionais e necessita de 3 dias de afastamento de suas atividades a partir "
               "de 04/01/2027.";
        // A single day switches to the singular, "1 dia", where the row above has "3 dias".
        QTest::newRow("one day")
            << certificateText("Maria da Silva", {1, 0, day}, "", false)
            << "Atesto, para os devidos fins, que Maria da Silva esteve sob meus cuidados "
               "profissionais e necessita de 1 dia de afastamento de suas atividades a partir "
               "de 04/01/2027.";
        // With zero days and some hours the sentence changes its ending too: leave counted in
        // hours applies "no dia" of the date, not "a partir de" it.
        QTest::newRow("hours of the same day")
            << certificateText("Maria da Silva", {0, 4, day}, "", false)
            << "Atesto, para os devidos fins, que Maria da Silva esteve sob meus cuidados "
               "profissionais e necessita de 4 horas de afastamento de suas atividades no dia "
               "04/01/2027.";
        // The code is trimmed and put in capitals, so " j06.9 " prints as "J06.9", in a paragraph
        // of its own after an empty line.
        QTest::newRow("CID-10 authorized")
            << certificateText("Maria da Silva", {2, 0, day}, " j06.9 ", true)
            << "Atesto, para os devidos fins, que Maria da Silva esteve sob meus cuidados "
               "profissionais e necessita de 2 dias de afastamento de suas atividades a partir "
               "de 04/01/2027.\r\n\r\nCID-10: J06.9 (informado a pedido e com autorização do "
               "paciente).";
        // Same leave and code as the row above but without the authorization: the code must then
        // stay out of the text altogether, because a diagnosis is disclosed with the patient's
        // consent.
        QTest::newRow("CID-10 not authorized")
            << certificateText("Maria da Silva", {2, 0, day}, "J06.9", false)
            << "Atesto, para os devidos fins, que Maria da Silva esteve sob meus cuidados "
               "profissionais e necessita de 2 dias de afastamento de suas atividades a partir "
               "de 04/01/2027.";
        QTest::newRow("attendance")
            << attendanceText("Maria da Silva", day, QTime(9, 30), QTime(10, 15))
            << "Declaro, para os devidos fins, que Maria da Silva esteve nesta clínica, em "
               "consulta, no dia 04/01/2027, das 09:30 às 10:15.";
        // Empty entries in the list are skipped and the others trimmed, so three entries with a
        // blank one in the middle give two lines.
        QTest::newRow("exam request")
            << examRequestText({" Hemograma completo ", "", "Glicemia de jejum"}, " Febre ")
            << "Solicito os seguintes exames:\r\n\r\n- Hemograma completo\r\n- Glicemia de "
               "jejum\r\n\r\nIndicação clínica: Febre";
        // Without an indication its heading is left out too, together with the empty line before
        // it.
        QTest::newRow("exam request, no indication")
            << examRequestText({"TSH"}, "") << "Solicito os seguintes exames:\r\n\r\n- TSH";
    }
    void documentTextsFollowTheStandardForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // One row per document that asks for details first. The kind is expected in four places: the
    // menu entry, the window's title, the report's heading and the tipo stored in the database.
    // The file name serves for the PDF and for the copy handed to keepForChecks.
    void otherDocumentsPrintFromTheConsultationWindow_data()
    {
        QTest::addColumn<int>("action"); // in the print button's menu
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("printed");
        // The start date expected here, 5 January, is one day after the clock's. It shows that the
        // date chosen in the window reaches the text, while the date beside the signature stays
        // that of the consultation.
        QTest::newRow("certificate")
            << 2 << "Atestado médico"
            << "atestado"
            << QStringList{"necessita de 2 dias de afastamento", "a partir de 05/01/2027",
                           "CID-10: J06.9 (informado a pedido e com autorização do paciente)."};
        QTest::newRow("attendance")
            << 3 << "Declaração de comparecimento"
            << "declaracao-comparecimento"
            << QStringList{"esteve nesta clínica, em consulta, no dia 04/01/2027, das 09:30 às "
                           "10:10."};
        QTest::newRow("exam request") << 4 << "Solicitação de exames"
                                      << "solicitacao-exames"
                                      << QStringList{"- Hemograma completo", "- Glicemia de jejum",
                                                     "Indicação clínica: Febre há três dias"};
    }
    // One trigger opens two modal windows in turn. The handler fills in and confirms the document
    // window, then is called again for the preview, and the report that remains is checked in
    // layout and in PDF.
    void otherDocumentsPrintFromTheConsultationWindow()
    {
        QFETCH(int, action);
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(QStringList, printed);
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg");
        window.ToolButton1->click();
        // The consultation was saved at 09:30 and the clock now moves to 10:10. Doing it in this
        // order gives the attendance declaration two different times: the consultation's as the
        // start and the present one as the end.
        setClock([] { return QDateTime(QDate(2027, 1, 4), QTime(10, 10)); });
        // What the handler sees is carried out in these variables and compared after the trigger.
        // The comparison macros leave the function with a plain return, which a handler that
        // returns a number cannot do.
        QString windowTitle;
        QList<QTime> times; // the attendance's, as the window proposes them
        // Runs while trigger is still in progress, and the number returned stands for the dialog's
        // result. It captures by reference, which is fine as long as the trigger comes within this
        // function.
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *document = qobject_cast<TDocumentWindow *>(shown);
            if (!document)
                return 0; // the preview
            windowTitle = document->windowTitle();
            // The window has just the controls its kind of document needs and the other pointers
            // are null. Testing the pointers therefore tells the kinds apart: leave fields for a
            // certificate, a list for exams, and otherwise the two times.
            if (document->SpinDias) {
                document->SpinDias->setValue(2);
                document->DataInicio->setDate(QDate(2027, 1, 5));
                QTest::keyClicks(document->EditCID, "J06.9");
                document->CheckAutoriza->setChecked(true);
            } else if (document->ListaExames) {
                QTest::keyClicks(document->ListaExames, "Hemograma completo");
                // One exam per line: the line break typed here is what makes two entries, printed
                // as two lines that each start with a hyphen.
                QTest::keyClick(document->ListaExames, Qt::Key_Return);
                QTest::keyClicks(document->ListaExames, "Glicemia de jejum");
                document->EditIndicacao->setText("Febre há três dias");
            } else {
                times = {document->HoraInicio->time(), document->HoraFim->time()};
            }
            document->BtnImprimir->click();
            return document->result();
        });

        const QList<QAction *> actions = window.DocumentMenu->actions();
        // The size is checked before the list is indexed, so a menu with fewer entries fails here
        // with a message and not by reading past its end.
        QCOMPARE(actions.size(), 5);
        QCOMPARE(actions[action]->text(), kind);
        actions[action]->trigger();

        QCOMPARE(windowTitle, kind);
        if (kind == "Declaração de comparecimento") // from the consultation's time to now
            QCOMPARE(times, (QList<QTime>{QTime(9, 30), QTime(10, 10)}));
        // No message means the details were accepted at the first click on print.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message), QStringList());
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 (QStringList{"clinora::TDocumentWindow", "clinora::ReportPreviewDialog"}));
        auto *report = window.findChild<TDocumentReport *>();
        QVERIFY(report);
        const ReportDocument document = layoutReport(*report->QuickRep1);
        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        const ReportItem title = itemOf(page, "QRLabel3");
        QCOMPARE(title.text(), kind);
        QVERIFY(nearMm(title.rect.center().x(), 105.0, 0.05));
        QCOMPARE(itemOf(page, "QRDBText1").text(), QString("Maria da Silva"));
        QCOMPARE(itemOf(page, "QRDBTextMedico").text(), QString("Bruno Lima"));
        QCOMPARE(itemOf(page, "QRDBTextConselho").text(), QString("CRM-SP 123456"));
        QVERIFY(bandOf(page, "SummaryBand1").rect.bottom() <=
                bandOf(page, "PageFooterBand1").rect.top() + MmTolerance);
        // The layout wraps long sentences, so a phrase to be found may be cut between two lines.
        // Joining them with a space brings it back together, as simplified does below for the text
        // read from the PDF.
        const QString text = itemOf(page, "QRDBText2").lines.join(' ');
        for (const QString &value : printed)
            QVERIFY2(text.contains(value), qPrintable(text));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(file + ".pdf");
        QVERIFY(exportPdf(*report->QuickRep1, pdf));
        const QString pdfWords = pdfText(pdf).simplified();
        for (const QString &value :
             printed + QStringList{kind, "São Paulo, 4 de janeiro de 2027", "CRM-SP 123456"})
            QVERIFY2(pdfWords.contains(value), qPrintable(value));
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, file, QStringList{kind, "CRM-SP 123456"} + printed);
        // The query has no condition because the database starts each test without documents, so
        // the row found is the one just printed.
        QCOMPARE(m_folder->scalar("SELECT tipo FROM Documentos"), kind);
    }

    // The form prints straight from the menu, with no window to fill in: the preview is the only
    // modal expected. Both copies come from one saved text, so the checks look for the same
    // elements twice at a fixed distance.
    void theSpecialControlPrescriptionHasTwoCopies()
    {
        // The form shows the patient's address, which init leaves empty. Street, district and city
        // are stored apart and expected on one line, joined by commas.
        m_folder->exec("UPDATE Pacientes SET rua = 'Rua A, 5', bairro = 'Centro', cidade = "
                       "'Santos' WHERE inscricao = 7");
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Clonazepam 2 mg");
        window.ToolButton1->click();
        QAction *action = window.DocumentMenu->actions()[1];
        QCOMPARE(action->text(), QString("Receituário de Controle Especial"));

        action->trigger();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::ReportPreviewDialog"});
        auto *report = window.findChild<TSpecialControlReport *>();
        QVERIFY(report);
        const ReportDocument document = layoutReport(*report->QuickRep1);
        // Both copies on one A4 sheet, one above the other, each the whole form.
        QCOMPARE(document.pages.size(), 1);
        const ReportPage &page = document.pages.first();
        QCOMPARE(textsOf(document, "QRDBTextVia"),
                 (QStringList{"1ª via – Farmácia", "2ª via – Paciente"}));
        const QList<ReportItem> copies = itemsOf(page, "QRDBTextVia");
        // The copies start 138 mm apart, so two of them take 276 mm, which fits the 297 mm height
        // of an A4 page.
        QVERIFY(nearMm(copies[1].rect.top() - copies[0].rect.top(), 138.0));
        for (const char *element :
             {"QRLabelTitulo", "QRDBTextMedicoEmitente", "QRDBTextConselhoEmitente", "QRDBTextUF",
              "QRDBTextEndereco", "QRDBTextCidade", "QRDBTextTelefone", "QRDBTextPaciente",
              "QRDBTextEnderecoPaciente", "QRDBText2", "QRDBTextLocalData", "QRLabelAssinatura",
              "QRDBTextConselho", "QRLabelComprador", "QRLabelFornecedor"}) {
            // Exactly two items are required before the second is read. An element missing from
            // one copy fails on the count, and one that moved in a single copy fails on the
            // distance.
            const QList<ReportItem> items = itemsOf(page, element);
            QCOMPARE(items.size(), 2);
            QVERIFY2(nearMm(items[1].rect.top() - items[0].rect.top(), 138.0), qPrintable(element));
            // The lower copy must end within the usable height, or its last lines would run into
            // the bottom margin.
            QVERIFY(items[1].rect.bottom() <= 287.0 + MmTolerance);
        }
        // The issuer's box has a field of its own for the state, so the council is written there
        // without it, "CRM 123456", while the signature uses the joined form "CRM-SP 123456".
        QCOMPARE(itemOf(page, "QRDBTextConselhoEmitente").text(), QString("CRM 123456"));
        QCOMPARE(itemOf(page, "QRDBTextUF").text(), QString("SP"));
        QCOMPARE(itemOf(page, "QRDBTextEnderecoPaciente").text(),
                 QString("Rua A, 5, Centro, Santos"));
        QCOMPARE(itemOf(page, "QRDBText2").text(), QString("Clonazepam 2 mg"));

        QTemporaryDir dir;
        const QString pdf = dir.filePath("controle-especial.pdf");
        QVERIFY(exportPdf(*report->QuickRep1, pdf));
        const QString text = pdfText(pdf).simplified();
        for (const QString &value :
             {QString("RECEITUÁRIO DE CONTROLE ESPECIAL"), QString("1ª via – Farmácia"),
              QString("2ª via – Paciente"), QString("IDENTIFICAÇÃO DO EMITENTE"),
              QString("IDENTIFICAÇÃO DO COMPRADOR"), QString("IDENTIFICAÇÃO DO FORNECEDOR"),
              QString("CRM-SP 123456"), QString("Clonazepam 2 mg")})
            QVERIFY2(text.contains(value), qPrintable(value));
        // The loop above would be satisfied with a single occurrence. Counting makes sure that the
        // medicine is printed on the pharmacy's copy and on the patient's.
        QCOMPARE(text.count("Clonazepam 2 mg"), 2);
        QCOMPARE(pdfComplaints(pdf), QString());
        keepForChecks(pdf, "controle-especial",
                      {"RECEITUÁRIO DE CONTROLE ESPECIAL", "1ª via – Farmácia", "2ª via – Paciente",
                       "CRM-SP 123456", "Clonazepam 2 mg"});
        QCOMPARE(m_folder->scalar("SELECT tipo FROM Documentos"),
                 QString("Receituário de Controle Especial"));
    }

    // Tries two invalid certificates in one window and then gives up. The same window is used
    // throughout, which shows that a refused print leaves it open with what was typed.
    void aDocumentFilledInWronglyIsToldAndCanBeCancelled()
    {
        TForm11 window(nullptr, 7);
        window.ToolButton1->click();
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *document = qobject_cast<TDocumentWindow *>(shown);
            // Zero days with the hours untouched is neither kind of leave. One day is then set, so
            // that the second attempt gets past this check and meets the one about the code.
            document->SpinDias->setValue(0); // neither days nor hours
            document->BtnImprimir->click();
            document->SpinDias->setValue(1);
            document->CheckAutoriza->setChecked(true); // authorized, with no code
            document->BtnImprimir->click();
            document->BtnCancelar->click();
            return document->result();
        });

        window.DocumentMenu->actions()[2]->trigger();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 (QStringList{"Informe os dias de afastamento ou as horas, no mesmo dia (um dos "
                              "dois).",
                              "Informe o CID-10 que o paciente autorizou, ou desmarque a "
                              "autorização."}));
        // One modal window and no preview: neither the refused attempts nor the cancel went on to
        // print, and so nothing is kept either.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal),
                 QStringList{"clinora::TDocumentWindow"});
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Documentos"), QString("0"));
    }

    // Takes one model through its life in a single window: saved from the prescription, inserted
    // into another field, overwritten under the same name and removed. Each step depends on what
    // the one before left in Modelos.
    void aProfessionalsModelsAreInsertedWithCtrlM()
    {
        TForm11 window(nullptr, 7);
        // Keyboard focus needs an active window, and the shortcut works on the memo that has it.
        // Without this wait the focus set below might not have taken effect when the keys arrive.
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.DBMemo1->setFocus();
        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg 6/6h");
        QStringList listed;
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *models = qobject_cast<TTextModelsWindow *>(shown);
            if (!models)
                return 0;
            // Saving without a name gives a message and leaves the window open, so the same
            // opening can go on to save properly.
            models->BtnSalvarClick(); // no name yet
            models->EditNome->setText("Analgésico");
            models->BtnSalvar->click();
            for (int i = 0; i < models->ListaModelos->count(); ++i)
                listed.append(models->ListaModelos->item(i)->text());
            models->BtnFechar->click();
            return models->result();
        });

        // The shortcut is sent to the prescription's memo, whose text becomes the model's. The
        // window is closed without inserting, so the memo must come out unchanged.
        QTest::keyClick(window.DBMemo1, Qt::Key_M, Qt::ControlModifier);

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{"Informe o nome do modelo."});
        QCOMPARE(listed, QStringList{"Analgésico"});
        // Joining the columns lets one query check the whole row: owner 2, the name and the text.
        QCOMPARE(m_folder->scalar("SELECT cod_med || '|' || nome || '|' || texto FROM Modelos"),
                 QString("2|Analgésico|Dipirona 500 mg 6/6h"));
        QCOMPARE(window.DBMemo1->text(), QString("Dipirona 500 mg 6/6h"));

        // Into the anamnesis, at its caret, as if typed.
        window.DBMemo2->setFocus();
        QTest::keyClicks(window.DBMemo2, "Dor. ");
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *models = qobject_cast<TTextModelsWindow *>(shown);
            // Nothing is chosen in the list first, so the window has to open with its single model
            // ready to be inserted.
            models->BtnInserir->click();
            return models->result();
        });
        QTest::keyClick(window.DBMemo2, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(window.DBMemo2->text(), QString("Dor. Dipirona 500 mg 6/6h"));
        // Saving shows that the inserted text reached the record and not just the screen, as typed
        // text would.
        window.ToolButton1->click();
        QCOMPARE(m_folder->scalar("SELECT Anamnese FROM Consultas"),
                 QString("Dor. Dipirona 500 mg 6/6h"));

        // Another professional keeps models of his own.
        QCOMPARE(textModels(Dm2->ADOConnection1, 3).size(), 0);
        // The same name, whatever its case, replaces the text; a model can be removed.
        saveTextModel(Dm2->ADOConnection1, 2, "analgésico", "Paracetamol 750 mg");
        // One row with the new text means it was replaced. A second row, differing only in the
        // capital, would give a count of 2. The min is there so that the text can be read next to
        // the count.
        QCOMPARE(m_folder->scalar("SELECT count(*) || '|' || min(texto) FROM Modelos"),
                 QString("1|Paracetamol 750 mg"));
        // Removal asks for confirmation, so the answer has to be ready before the window opens.
        m_globals->dialogs().answerConfirmDelete(true);
        m_globals->dialogs().onModal([&](QDialog *shown) {
            auto *models = qobject_cast<TTextModelsWindow *>(shown);
            models->BtnRemover->click();
            models->BtnFechar->click();
            return models->result();
        });
        QTest::keyClick(window.DBMemo2, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Modelos"), QString("0"));
        // Text already inserted is a copy: removing the model does not take it out of the memo.
        QCOMPARE(window.DBMemo2->text(), QString("Dor. Dipirona 500 mg 6/6h"));
    }

    // Compares three printings of one consultation: the first, a reprint from the kept copy after
    // the surrounding data changed, and a new one from the consultation itself. The first two must
    // match in every position and picture, the third must not.
    void aKeptDocumentPrintsAgainAsItWas()
    {
        TForm11 window(nullptr, 7);
        QTest::keyClicks(window.DBMemo1, "Dipirona 500 mg");
        window.ToolButton1->click();
        window.ToolButton4->click();
        // Taken as plain text at once, because the same report laid out later could pick up the
        // changes made below.
        const QStringList printed = pageOf(window.findChild<TForm18 *>());
        // Printing it again unchanged keeps nothing more.
        window.ToolButton4->click();
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Documentos"), QString("1"));
        QCOMPARE(m_folder->scalar("SELECT tipo || '|' || data || '|' || cod_med || '|' || medico "
                                  "|| '|' || cod_consulta FROM Documentos"),
                 QString("Receituário|2027-01-04|2|Bruno Lima|1"));

        // Later the clinic, the professional and the logo change.
        m_folder->exec("UPDATE clinica SET nome = 'Clínica Nova', cidade = 'Campinas'");
        m_folder->exec("UPDATE Usuarios SET medico = 'Bruno L. Lima', crm = '999' WHERE cod = 2");
        // The new logo differs in colour and in size, so a reprint that read the file again would
        // be noticed by its box or by its pixels.
        QImage logo(50, 20, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(m_folder->file("logo.png")));
        // The clinic's dataset still holds the row it read at the start. Opening it again makes
        // the changes visible to the program, otherwise the old name would prove nothing about the
        // kept copy.
        Dm2->ADOClinica->close();
        Dm2->ADOClinica->open();

        TForm13 viewer;
        // The viewer lists the documents of the current patient, so the patient is set before
        // FormShow loads the list.
        CurrentPatient() = {7, "Maria da Silva"};
        viewer.FormShow();
        QCOMPARE(viewer.DocumentosImpressos->ListaDocumentos->count(), 1);
        QCOMPARE(viewer.DocumentosImpressos->ListaDocumentos->item(0)->text(),
                 QString("04/01/2027 — Receituário — Bruno Lima"));
        // With no row chosen there is nothing to print, so the button stays disabled until the
        // selection on the next line.
        QVERIFY(!viewer.DocumentosImpressos->BtnReimprimir->isEnabled());
        viewer.DocumentosImpressos->ListaDocumentos->setCurrentRow(0);
        viewer.DocumentosImpressos->BtnReimprimir->click();

        // Three previews so far: two from the consultation window and one from the viewer.
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal).size(), 3);
        QCOMPARE(pageOf(viewer.findChild<TForm18 *>()), printed);
        // Printed anew from the consultation, it shows what holds now, and is kept beside.
        window.ToolButton4->click();
        // The window still owns the reports of the earlier printings, so the last child is taken
        // as the one just made.
        const QStringList anew = pageOf(window.findChildren<TForm18 *>().last());
        QVERIFY(anew.join('\n').contains("Clínica Nova"));
        QVERIFY(anew.join('\n').contains("CRM-SP 999"));
        // The contents now differ from the kept ones, so this printing adds a second row, whereas
        // the unchanged one above added none.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Documentos"), QString("2"));
    }

    // Puts in Documentos a content that cannot be read back as a document. The viewer still lists
    // the row, and choosing to print it ends in a message with no preview.
    void aKeptDocumentDamagedByHandIsTold()
    {
        // A kept document names its consultation and not its patient, so consultation 1 must exist
        // for the viewer to find the document under patient 7.
        m_folder->exec("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) VALUES "
                       "('2027-01-04', '09:00:00', 2, 7, 'Dipirona')");
        m_folder->exec("INSERT INTO Documentos (cod_consulta, tipo, data, cod_med, medico, "
                       "conteudo) VALUES (1, 'Receituário', '2027-01-04', 2, 'Bruno Lima', "
                       "'{não é um documento')");
        TForm13 viewer;
        CurrentPatient() = {7, "Maria da Silva"};
        viewer.FormShow();
        viewer.DocumentosImpressos->ListaDocumentos->setCurrentRow(0);
        viewer.DocumentosImpressos->BtnReimprimir->click();
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Message),
                 QStringList{"O documento guardado está danificado e não pode ser impresso "
                             "novamente."});
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Modal), QStringList());
    }

    // Backs up, deletes the documents and restores, then requires the stored content to be
    // identical and the reprint to give the same page as before the backup.
    void keptDocumentsGoThroughBackupAndRestore()
    {
        m_folder->exec("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) VALUES "
                       "('2027-01-04', '09:00:00', 2, 7, 'Dipirona')");
        // The page is turned into text here because the report itself is destroyed three lines
        // below.
        const QStringList page = pageOf(printed(1));
        const QString kept = m_folder->scalar("SELECT conteudo FROM Documentos");
        // The report and then the data module are closed first, so that the program does not hold
        // the database open while it is copied and later replaced.
        m_owner.reset();
        m_dm.reset();
        QTemporaryDir archives;
        const QString archive = archives.filePath("copia.zip");
        BackupJob job(m_folder->path(), archive);
        QVERIFY2(job.run(), qPrintable(job.errorText()));
        // Deleting the rows after the backup makes the final check meaningful: what is found there
        // can only have come from the archive.
        m_folder->exec("DELETE FROM Documentos");

        {
            // The block ends the restore window before the database is read again. The file answer
            // is given before Button1Click asks for the archive, and Button2 then carries out the
            // restore.
            restore::TForm1 form(m_folder->path());
            form.show();
            m_globals->dialogs().answerFile(archive);
            form.Button1Click();
            form.Button2->click();
        }
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error), QStringList());
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Information),
                 QStringList{"Backup restaurado com sucesso!"});
        // Read anew: the folder's own connection may still hold the database replaced.
        const QString restored =
            m_folder->onServer()
                ? m_folder->scalar("SELECT conteudo FROM Documentos")
                : sqliteScalar(m_folder->file("med.mdb"), "SELECT conteudo FROM Documentos");
        QCOMPARE(restored, kept);
        // A new module opens the restored database, so the viewer below works on that data and not
        // on a connection from before.
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        TForm13 viewer;
        CurrentPatient() = {7, "Maria da Silva"};
        viewer.FormShow();
        viewer.DocumentosImpressos->ListaDocumentos->setCurrentRow(0);
        viewer.DocumentosImpressos->printChosen();
        QCOMPARE(pageOf(viewer.findChild<TForm18 *>()), page);
    }

    // Checks the two lists both ways: a choice from the list is stored, and a value the list does
    // not know survives an edit of the other field.
    void theUserEditorKeepsTheCouncilAndItsState()
    {
        {
            TForm5 editor(nullptr, 2);
            QCOMPARE(editor.DBComboConselho->currentText(), QString("CRM"));
            QCOMPARE(editor.DBComboUF->currentText(), QString("SP"));
            QCOMPARE(editor.DBComboConselho->count(), 8); // an empty one and the seven councils
            QCOMPARE(editor.DBComboUF->count(), 28);      // an empty one and the 27 states
            // Typing picks the item in each list as a user would do by keyboard, and it has to put
            // the dataset into edit mode by itself, or the button would have no change to save.
            QTest::keyClicks(editor.DBComboConselho, "CRO");
            QTest::keyClicks(editor.DBComboUF, "RJ");
            QCOMPARE(Dm2->ADOEditUsuarios->state(), DatasetState::Edit);
            editor.BitBtn1->click();
        }
        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error), QStringList());
        QCOMPARE(m_folder->scalar("SELECT conselho || '-' || uf FROM Usuarios WHERE cod = 2"),
                 QString("CRO-RJ"));
        // A text the list does not hold, written elsewhere, is shown and kept as it is.
        m_folder->exec("UPDATE Usuarios SET conselho = 'CRBM' WHERE cod = 2");
        TForm5 editor(nullptr, 2);
        QCOMPARE(editor.DBComboConselho->currentText(), QString("CRBM"));
        // Only the state is changed here. The council must still be written back as "CRBM", not
        // emptied because the list has no such item.
        QTest::keyClicks(editor.DBComboUF, "MG");
        editor.BitBtn1->click();
        QCOMPARE(m_folder->scalar("SELECT conselho || '-' || uf FROM Usuarios WHERE cod = 2"),
                 QString("CRBM-MG"));
    }

    // Takes the tables and columns away by hand and expects a new data module to put them back
    // when it opens the database, keeping the existing data and leaving the new council kind null.
    void aDatabaseOfTheEarlierVersionGainsTheDocuments()
    {
        // The module is closed before the structure changes beneath it. It is also its creation
        // further down that brings the database up to date.
        m_dm.reset();
        // As the earlier version left it: no council kind or state, no documents' or models'
        // table.
        if (m_folder->onServer()) {
            m_folder->exec("DROP TABLE Documentos");
            m_folder->exec("DROP TABLE Modelos");
            m_folder->exec("ALTER TABLE Usuarios DROP COLUMN conselho");
            m_folder->exec("ALTER TABLE Usuarios DROP COLUMN uf");
        } else {
            sqliteExec(m_folder->file("med.mdb"), "DROP TABLE Documentos;"
                                                  "DROP TABLE Modelos;"
                                                  "ALTER TABLE Usuarios DROP COLUMN conselho;"
                                                  "ALTER TABLE Usuarios DROP COLUMN uf;");
        }
        m_folder->exec("UPDATE Usuarios SET crm = '123456' WHERE nome = 'dr.bruno'");

        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();

        QCOMPARE(m_globals->dialogs().texts(ScriptedDialogs::Kind::Error), QStringList());
        // In SQL, joining text with a null gives null, so coalesce turns the missing council into
        // "-". The result "123456/-" shows the number kept and the kind unset, not filled with a
        // guess.
        QCOMPARE(m_folder->scalar("SELECT crm || '/' || coalesce(conselho, '-') FROM Usuarios "
                                  "WHERE nome = 'dr.bruno'"),
                 QString("123456/-"));
        // The council registered before it was kept prints as its number alone.
        m_folder->exec("INSERT INTO Consultas (Data, Hora, Cod_med, Cod_pac, Prontuario) VALUES "
                       "('2027-01-04', '09:00:00', 2, 7, 'Dipirona')");
        TForm18 *report = printed(1);
        QVERIFY(report);
        const ReportPage page = layoutReport(*report->QuickRep1).pages.first();
        QCOMPARE(itemOf(page, "QRDBTextConselho").text(), QString("123456"));
        // Printing stored its document in the table just created again, so the table is usable and
        // not merely present.
        QCOMPARE(m_folder->scalar("SELECT tipo FROM Documentos"), QString("Receituário"));
        // A second opening finds it current and changes nothing.
        m_dm.reset();
        m_dm = std::make_unique<TDm2>();
        Dm2 = m_dm.get();
        // The document printed above is still there, so opening the database again did not drop or
        // rebuild the table.
        QCOMPARE(m_folder->scalar("SELECT count(*) FROM Documentos"), QString("1"));
        // The models too, one name per professional.
        saveTextModel(Dm2->ADOConnection1, 2, "Receita", "Dipirona");
        // Writes the duplicate directly in SQL, past saveTextModel, which would replace the text.
        // The refusal must come from the database's own rule on professional and name.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 m_folder->exec("INSERT INTO Modelos (cod_med, nome) VALUES (2, "
                                                "'Receita')"));
    }

    // Imports a folder with the older structure into a server database, where the missing tables
    // and columns have to exist afterwards. It needs a test server and is skipped without one.
    void aFolderOfTheEarlierVersionImportsIntoAServer()
    {
        if (testServer().isEmpty())
            QSKIP("an import into a server");
        QTemporaryDir source;
        // The folder is created with the present structure and then cut back, so the import meets
        // real files that merely lack the newer tables and columns. The update has no condition
        // because a new folder has a single user.
        createDataFolder(source.path());
        const QString database = databasePath(source.path());
        sqliteExec(database, "DROP TABLE Documentos; DROP TABLE Modelos;"
                             "ALTER TABLE Usuarios DROP COLUMN conselho;"
                             "ALTER TABLE Usuarios DROP COLUMN uf;"
                             "UPDATE Usuarios SET medico = 'Ana Souza', crm = '4321';"
                             "INSERT INTO Pacientes (nome) VALUES ('Ângela')");
        const TestServerDatabase server;
        QTemporaryDir workstation;

        importDataFolder(source.path(), workstation.path(), server.connection());

        const QString name = "documentos-importados";
        {
            // The query sits in a block of its own because Qt wants no query left on a connection
            // when it is removed. Here it is gone before closeConnection runs.
            QSqlQuery query(openServerConnection(server.connection(), name));
            QVERIFY(query.exec("SELECT medico || '|' || crm || '|' || coalesce(conselho, '-') || "
                               "'|' || (SELECT count(*) FROM documentos) || '|' || (SELECT "
                               "count(*) FROM modelos) || '|' || (SELECT nome FROM pacientes) "
                               "FROM usuarios"));
            QVERIFY(query.next());
            // Name and number were carried over, the council kind is null, both new tables exist
            // and are empty, and the accented patient name arrived with its encoding intact.
            QCOMPARE(query.value(0).toString(), QString("Ana Souza|4321|-|0|0|Ângela"));
        }
        closeConnection(name);
    }

private:
    /// Everything a report's pages print: each element's text and box, and each picture.
    static QStringList pageOf(TForm18 *report)
    {
        // A missing report gives a line of its own, so that a comparison with a printed page fails
        // with readable text instead of crashing on a null pointer.
        if (!report)
            return {"no report"};
        QStringList items;
        for (const ReportPage &page : layoutReport(*report->QuickRep1).pages) {
            for (const ReportItem &item : page.items) {
                const QRectF box = item.rect;
                // One line per item, so a failed comparison points to the element that moved.
                // Sizes are rounded to hundredths: a box at 10 and 20.5, 30 wide and 5 tall, reads
                // "10.00,20.50 30.00x5.00". A picture is represented by a hash of its pixels, so a
                // different logo of the same size is noticed too.
                items.append(QString("%1 %2 %3 %4,%5 %6x%7 %8")
                                 .arg(page.number)
                                 .arg(item.element, item.text())
                                 .arg(box.left(), 0, 'f', 2)
                                 .arg(box.top(), 0, 'f', 2)
                                 .arg(box.width(), 0, 'f', 2)
                                 .arg(box.height(), 0, 'f', 2)
                                 .arg(item.kind == ReportItem::Image
                                          ? QString::number(qHashBits(item.image.constBits(),
                                                                      item.image.sizeInBytes()))
                                          : QString()));
            }
        }
        return items;
    }

    /// Prints a saved consultation's prescription through the consultation window's command.
    TForm18 *printed(int consultation)
    {
        // The report becomes a child of this widget. Calling again destroys the previous owner and
        // its report, so pointers returned earlier must not be used after that. The result is null
        // when printing made no report.
        m_owner = std::make_unique<QWidget>();
        printPrescription(m_owner.get(), consultation);
        return m_owner->findChild<TForm18 *>();
    }

    // Declared in the order they are built, so that the implicit destruction also runs from the
    // newest to the oldest. An optional lets init construct the globals afresh for each test.
    std::optional<TestGlobals> m_globals;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<TDm2> m_dm;
    // Owner of the reports made by printed, standing in for the consultation window.
    std::unique_ptr<QWidget> m_owner;
};

// Provides main with a QApplication, which the widgets need. The class is declared in a source
// file and not in a header, so its generated meta-object code has to be included below.
QTEST_MAIN(TestDocuments)
#include "test_documents.moc"
