#pragma once
// One visitor made of several lambdas, each taking the alternatives it names:
//
//   std::visit(Overloaded{[](const RingEvent& ring) { ... }, [](const auto&) {}}, event);
//
// A lambda that names the alternative wins over a generic one, so a catch-all
// `const auto&` takes whatever the others leave.
namespace zv {

template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace zv
