#include "mailing_labels_report.h"

#include "data_module.h"
#include "dataset.h"
#include "dataset_report_data.h"
#include "report_fonts.h"
#include "report_template.h"

namespace clinora {

TForm19::TForm19(QObject *owner)
    : QObject(owner),
      ADODataSet1(new Dataset(Dm2->ADOConnection1, QStringLiteral("ADODataSet1"), this)),
      QuickRep1(new TQuickRep(this)), m_patients(std::make_unique<DatasetReportData>(ADODataSet1))
{
    ADODataSet1->sql() << QStringLiteral(
        "select * from Pacientes order by nome_ordem, nome, inscricao");
    ADODataSet1->openLazily();

    QuickRep1->DataSet = m_patients.get();
    QuickRep1->Columns = 2;
    QuickRep1->ColumnSpace = 10.0;
    QuickRep1->addBand(TQRBand::rbTitle, QStringLiteral("QRBand1"), 5.0);
    QuickRep1->addBand(TQRBand::rbColumnHeader, QStringLiteral("ColumnHeaderBand1"), 0.0);
    auto *detail = QuickRep1->addBand(TQRBand::rbDetail, QStringLiteral("DetailBand1"), 38.1);
    const struct {
        const char16_t *name;
        const char16_t *field;
        double top;
    } lines[] = {
        {u"QRDBText1", u"nome", 3.7},    {u"QRDBText2", u"rua", 9.8},
        {u"QRDBText3", u"bairro", 15.9}, {u"QRDBText4", u"cep", 22.0},
        {u"QRDBText5", u"cidade", 28.0},
    };
    for (const auto &line : lines)
        detail->addDBText(QString::fromUtf16(line.name), m_patients.get(),
                          QString::fromUtf16(line.field), 6.9, line.top, arialFont(10, true));
    QuickRep1->addBand(TQRBand::rbPageFooter, QStringLiteral("PageFooterBand1"), 5.0);
}

TForm19::~TForm19() = default;

} // namespace clinora
