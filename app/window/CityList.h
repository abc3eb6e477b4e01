#pragma once

#include <QListWidget>

// The city search results list. After a search that found no city it draws a notice in its empty
// area, which screen readers get as the list's description. The notice is no item: the list
// holds no rows and takes keys as any empty list does.
class TCityList : public QListWidget {
    Q_OBJECT

public:
    explicit TCityList(QWidget *parent = nullptr);

    // Shows or hides the notice; it is drawn only while the list has no items.
    void ShowNotice(bool shown);
    bool NoticeShown() const { return FNoticeShown; }

    // The space between the notice and the edges of the list's area.
    static constexpr int NoticeMargin = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool FNoticeShown = false;
};
