#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class TJsonDocument;

// The latest answer: its text, its parse (none when it is no JSON) and the status the readers
// left. The raw-answer memo shows its readable text. Copies share the text and the parse. The
// text is kept as its UTF-8 bytes: half the room of the text itself for the answers the service
// sends.
struct TAnswerState {
    QByteArray FResponse;
    std::shared_ptr<TJsonDocument> objResp;
    int32_t errCode = 0;
    QString errMsg;
};
