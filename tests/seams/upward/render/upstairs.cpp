// The floor above, which needs nothing of the ground floor.
int shadeUpstairs() { return 2; }
