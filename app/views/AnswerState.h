#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>

class TJsonDocument;
struct TRequestResult;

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

// Takes what a request gave into `answer`: a failed fetch reads the earlier answer again, a fetch
// that ran out of memory leaves neither text nor parse. `beforeParse` runs before the earlier
// parse is let go and the new one made, so that a large answer's two never stand side by side.
// `result.outOfMemory` then says whether memory ran out on the way.
void TakeRequestAnswer(TAnswerState &answer, TRequestResult &result, const std::function<void()> &beforeParse);

// Runs `read`. One that runs out of memory leaves `record` a fresh one, so that the view shows that
// it has no data, and gives false after `outOfMemory` has said so.
template <class TRecord, class TRead, class TOutOfMemory>
bool ReadInMemory(TRecord &record, const TRead &read, const TOutOfMemory &outOfMemory)
{
    try {
        return read();
    } catch (const std::bad_alloc &) {
        record = TRecord();
        outOfMemory();
        return false;
    }
}
