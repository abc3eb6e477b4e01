/*
 * Moves a request's result into the stored answer, parsing it first when it has no document yet
 * and memory has not run out.
 */
#include "app/views/AnswerState.h"

#include "service/WeatherRequests.h"
#include "weather/Json.h"

void TakeRequestAnswer(TAnswerState &answer, TRequestResult &result, const std::function<void()> &beforeParse)
{
    if (!result.outOfMemory && !result.document) {
        if (result.failure)
            result.answer = QString::fromUtf8(answer.FResponse);
        if (beforeParse)
            beforeParse();
        answer.objResp.reset();
        ParseRequestAnswer(result);
    }
    // Tested again because memory may run out during the parse; a failed fetch leaves the stored
    // bytes untouched.
    if (result.outOfMemory)
        answer.FResponse.clear();
    else if (!result.failure)
        answer.FResponse = result.answer.toUtf8();
    result.answer.clear();
    answer.objResp = std::move(result.document);
}
