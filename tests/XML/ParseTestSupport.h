// ParseTestSupport.h - a parse handler that records its calls as text, and a thread with a small stack.
#pragma once

#include "XML/XMLParseHandler.h"
#include "XML/XMLParser.h"

#include <pthread.h>

#include <functional>
#include <string>
#include <vector>

namespace XMLTest {

// Records every call as one line: "start a", "attr x=1" (the value as handed on), "empty a",
// "end a", "text x" (references in brackets), "comment x", "cdata x", "pi t|d", "doc 1.0|UTF-8|0";
// document type declarations apart, as "doctype" or "doctype [subset]".
class RecordingHandler : public Qor::Core::XMLParseHandler<Qor::Core::XMLStringPolicy<std::string>> {
public:
    std::vector<std::string> calls;
    std::vector<std::string> documentTypes;

    boost::shared_ptr<Qor::Core::Lock> AcquireParseLock() override { return Qor::Core::XMLParseLock(); }
    void OnCData(const std::string& text) override { calls.push_back("cdata " + text); }
    void OnStartDocument(const std::string& version, const std::string& encoding, bool standalone)
    {
        calls.push_back("doc " + version + "|" + encoding + "|" + (standalone ? "1" : "0"));
    }
    void OnStartElement(const std::string& name) { calls.push_back("start " + name); }
    void OnAttribute(const std::string& name, const Qor::Core::XMLAttributeValue<std::string>& value)
    {
        std::string pieces;
        for (const auto& piece : value.GetPieces()) {
            pieces += piece.entityReference ? "[" + piece.text + "]" : piece.text;
        }
        calls.push_back("attr " + name + "=" + pieces);
    }
    void OnEndEmptyElement(const std::string& name) { calls.push_back("empty " + name); }
    void OnEndElement(const std::string& name) { calls.push_back("end " + name); }
    void OnText(const std::string& text, const Qor::Core::XMLReferenceRanges& references)
    {
        std::string marked;
        std::size_t start = 0;
        for (const auto& reference : references) {
            marked += text.substr(start, reference.first - start) + "[" + text.substr(reference.first, reference.second) + "]";
            start = reference.first + reference.second;
        }
        calls.push_back("text " + marked + text.substr(start));
    }
    void OnComment(const std::string& text) { calls.push_back("comment " + text); }
    void OnProcessingInstruction(const std::string& target, const std::string& data)
    {
        calls.push_back("pi " + target + "|" + data);
    }
    void OnDocumentType(bool internalSubset) { documentTypes.push_back(internalSubset ? "doctype [subset]" : "doctype"); }
};

typedef Qor::Core::XMLParser<RecordingHandler> RecordingParser;

// Runs `body` on a new thread with a stack of 1 MiB and waits for it to end; false when no thread
// could be started.
inline bool RunOnSmallStack(std::function<void()> body)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1u << 20);
    pthread_t thread;
    const auto run = [](void* argument) -> void* {
        (*static_cast<std::function<void()>*>(argument))();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, run, &body) == 0;
    if (started) {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attributes);
    return started;
}

} // namespace XMLTest
