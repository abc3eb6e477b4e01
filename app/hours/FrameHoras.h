#pragma once

#include <QFrame>
#include <memory>

class QLabel;
namespace Ui {
class frHoras;
}

// One forecast step on the hours page: 476 x 50 at design, a 2-pixel black line at the bottom.
class TfrHoras : public QFrame {
    Q_OBJECT

public:
    static constexpr int DesignWidth = 476;
    static constexpr int DesignHeight = 50;

    explicit TfrHoras(QWidget *parent = nullptr);
    ~TfrHoras() override;

    QLabel *imgTiempo = nullptr;
    QLabel *lblNuves = nullptr;
    QLabel *lblDia = nullptr;
    QLabel *lblTempMin = nullptr;
    QLabel *lblTempMax = nullptr;
    QLabel *lblTemp = nullptr;
    QFrame *Shape1 = nullptr;
    QLabel *lblHora = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::frHoras> ui;
};
