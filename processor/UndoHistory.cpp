#include "TarnwickProcessor.h"

namespace
{
    constexpr size_t maxUndoSteps = 5;

    // One step back (undo) or forward (redo): the mirror images share everything but the lists.
    void step (TarnwickProcessor& processor, std::vector<juce::ValueTree>& from, std::vector<juce::ValueTree>& to)
    {
        // A change made since the last commit becomes a step of its own, so that it is the one
        // undone and redo can bring it back.
        processor.commitSnapshot (false);

        if (from.empty())
            return;

        to.push_back (processor.currentSnapshot);
        processor.restoreSnapshot (from.back());
        from.pop_back();
    }
} // namespace

void TarnwickProcessor::commitSnapshot (bool suppress)
{
    auto full = getFullState();

    // The end of a gesture is also when the host learns of what it cannot see as parameters.
    if (! suppress)
        reportStateChange (full);

    if (! currentSnapshot.isValid())
    {
        currentSnapshot = full;
        return;
    }

    if (suppress || full.isEquivalentTo (currentSnapshot))
        return;

    undoStack.push_back (currentSnapshot);

    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());

    redoStack.clear();
    currentSnapshot = full;
}

void TarnwickProcessor::restoreSnapshot (const juce::ValueTree& snapshot)
{
    // Stored snapshots are shared between the lists and never change: the copy is what gets applied.
    applyState (snapshot.createCopy());

    // What the processor really holds after the restore, so that the next commit compares against it.
    currentSnapshot = getFullState();
}

void TarnwickProcessor::undo() { step (*this, undoStack, redoStack); }

void TarnwickProcessor::redo() { step (*this, redoStack, undoStack); }

void TarnwickProcessor::markClean() { referenceSnapshot = getFullState(); }

bool TarnwickProcessor::isModified() { return ! getFullState().isEquivalentTo (referenceSnapshot); }
