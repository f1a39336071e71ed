// The ground floor calling up into rendering, with no call back: no cycle,
// but a link up a floor.
int shadeUpstairs();
int groundShade() { return shadeUpstairs() + 1; }
