/* Returns the orders of one customer.
   -- not a line comment inside a block */
CREATE PROCEDURE [Sales].[usp_OrdersOf] @CustomerID int, @Since datetime = NULL AS
BEGIN
	SET NOCOUNT ON  -- no counts
	SELECT o.OrderID, o.OrderDate FROM Sales.Orders AS o
	WHERE o.CustomerID = @CustomerID AND (@Since IS NULL OR o.OrderDate >= @Since)
	ORDER BY o.OrderDate DESC
END