/* Defines a single global integer set to zero, without logic. */
int authcore_placeholder_symbol = 0;
