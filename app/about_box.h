#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace clinora {

/// The about box: the program's name, version and the maker's rights notice.
class TForm24 : public QDialog {
    Q_OBJECT

public:
    explicit TForm24(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *BitBtn1;

    void BitBtn1Click();
};

} // namespace clinora
