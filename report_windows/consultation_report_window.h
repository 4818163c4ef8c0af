#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;

namespace clinora {

class DateField;
class DBLookupComboBox;

/// The consultation report window: chooses between the consultations of a range of dates and
/// those of one professional, prepares the shared report query and previews the report.
/// Created once and shown without being modal; closing hides it and keeps its choices.
class TForm21 : public QDialog {
    Q_OBJECT

public:
    explicit TForm21(QWidget *parent = nullptr);

    QGroupBox *RadioGroup1;
    /// The items of RadioGroup1: 0 "Por Data", 1 "Por Profissional".
    QButtonGroup *RadioGroup1Items;
    QLabel *Label1;
    DBLookupComboBox *BuscaProf;
    QLabel *Label2;
    DateField *Data1;
    QLabel *Label3;
    DateField *Data2;
    QPushButton *Button1;
    QPushButton *Button2;

    /// The chosen item of RadioGroup1; -1 when none.
    int itemIndex() const;

    void FormShow();
    void RadioGroup1Click();
    void Button1Click();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void previewByDate();
    void previewByProfessional();
};

} // namespace clinora
