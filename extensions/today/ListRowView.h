#pragma once

#include "platform/appkit/View.h"

namespace ampora {

// The view of a Today row (the class its interface file names): lays out without implicit
// animations, putting the transaction's earlier setting back afterwards. Main thread only.
class ListRowView : public platform::View {
public:
    using View::View;

    std::string className() const override { return "ListRowView"; }
    void layout() override;
};

}
